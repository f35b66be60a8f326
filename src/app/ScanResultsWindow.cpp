#include "app/ScanResultsWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/TextFit.h"
#include "scan/ScanEngine.h"
#include "tools/FileSizeText.h"

namespace vk::app {

namespace {

enum Column { kFile, kDetection, kSize, kResult };
// Set on a row whose detection was dealt with; it takes no further action.
constexpr int kSettledRole = Qt::UserRole + 1;

bool settled(const QTreeWidgetItem* item) { return item->data(kFile, kSettledRole).toBool(); }

}  // namespace

ScanResultsWindow::ScanResultsWindow(QWidget* owner, scan::ScanEngine& engine,
                                     std::vector<ReportedDetection> detections)
    : QDialog(owner), engine_(engine), detections_(std::move(detections)) {
    setObjectName(QStringLiteral("frmScanResults"));
    setWindowTitle(QStringLiteral("Scan Results"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(lblSummary_);

    twDetections_ = new QTreeWidget(this);
    twDetections_->setObjectName(QStringLiteral("twDetections"));
    twDetections_->setRootIsDecorated(false);
    twDetections_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Detection"), QStringLiteral("Size"),
                                    QStringLiteral("Result")});
    for (std::size_t i = 0; i < detections_.size(); ++i) {
        const ReportedDetection& d = detections_[i];
        auto* item = new QTreeWidgetItem(twDetections_);
        item->setText(kFile, singleLine(fromBytes(d.path)));
        item->setToolTip(kFile, fromBytes(d.path));
        item->setText(kDetection, fromBytes(d.virusName));
        item->setText(kSize, d.size < 0 ? QString() : fromBytes(tools::fileSizeText(static_cast<std::uint64_t>(d.size))));
        item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(kFile, Qt::UserRole, static_cast<qulonglong>(i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(kFile, Qt::Checked);
    }
    twDetections_->header()->setSectionResizeMode(kFile, QHeaderView::Stretch);
    twDetections_->setMinimumSize(560, 220);
    layout->addWidget(twDetections_, 1);

    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto* selection = new QHBoxLayout;
    QPushButton* all = button("Select &All", "cmdSelectAll");
    QPushButton* none = button("Select &None", "cmdSelectNone");
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
    selection->addWidget(all);
    selection->addWidget(none);
    selection->addStretch();
    layout->addLayout(selection);

    auto* actions = new QHBoxLayout;
    const struct {
        const char* text;
        const char* name;
        Choice choice;
    } choices[] = {{"&Quarantine", "cmdQuarantine", Choice::Quarantine},
                   {"&Delete", "cmdDelete", Choice::Delete},
                   {"&Rename", "cmdRename", Choice::Rename},
                   {"&Keep", "cmdKeep", Choice::Keep}};
    for (const auto& c : choices) {
        QPushButton* b = button(c.text, c.name);
        const Choice choice = c.choice;
        connect(b, &QPushButton::clicked, this, [this, choice] { act(choice); });
        actions->addWidget(b);
    }
    actions->addStretch();
    QPushButton* close = button("&Close", "cmdClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
    layout->addLayout(actions);
    showSummary();
}

void ScanResultsWindow::selectAll(bool selected) {
    for (int i = 0; i < twDetections_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = twDetections_->topLevelItem(i);
        if (!settled(item)) item->setCheckState(kFile, selected ? Qt::Checked : Qt::Unchecked);
    }
}

QString ScanResultsWindow::resultText(Choice choice, const scan::DetectionOutcome& outcome) {
    static const char* const done[] = {"Quarantined", "Deleted", "Renamed", "Kept"};
    static const char* const verbs[] = {"quarantine", "delete", "rename", "keep"};
    const int index = static_cast<int>(choice);
    if (!outcome.succeeded)
        return QStringLiteral("Could not %1: %2").arg(QString::fromLatin1(verbs[index]), fromBytes(outcome.failure));
    // A rename the engine found done already (".vir") leaves the file as it is.
    if (choice != Choice::Keep && outcome.action == scan::DetectionAction::Ignore) return QStringLiteral("Left as it is");
    return QString::fromLatin1(done[index]);
}

void ScanResultsWindow::act(Choice choice) {
    static const scan::DetectionAction engineAction[] = {scan::DetectionAction::Heal, scan::DetectionAction::Delete,
                                                         scan::DetectionAction::Rename, scan::DetectionAction::Ignore};
    for (int i = 0; i < twDetections_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = twDetections_->topLevelItem(i);
        if (settled(item) || item->checkState(kFile) != Qt::Checked) continue;
        const ReportedDetection& d = detections_[item->data(kFile, Qt::UserRole).toULongLong()];
        scan::DetectionOutcome outcome;
        if (choice == Choice::Quarantine && !engine_.quarantine()) {
            outcome.succeeded = false;
            outcome.failure = "the quarantine is switched off ([ScanningOptions] Quarantine=0)";
        } else if (choice != Choice::Keep) {
            outcome = engine_.actOnReported(d.path, d.virusName, engineAction[static_cast<int>(choice)]);
        }
        item->setText(kResult, resultText(choice, outcome));
        if (outcome.succeeded) {
            item->setData(kFile, kSettledRole, true);
            item->setData(kFile, Qt::CheckStateRole, QVariant());
            item->setFlags(Qt::ItemIsSelectable);
        }
    }
    showSummary();
}

void ScanResultsWindow::showSummary() {
    int open = 0;
    for (int i = 0; i < twDetections_->topLevelItemCount(); ++i)
        if (!settled(twDetections_->topLevelItem(i))) ++open;
    lblSummary_->setText(QStringLiteral("%1 threat(s) found; %2 still to decide. Select them and choose what to do:")
                             .arg(twDetections_->topLevelItemCount())
                             .arg(open));
}

}  // namespace vk::app
