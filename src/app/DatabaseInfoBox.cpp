#include "app/DatabaseInfoBox.h"

#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

#include "app/TextFit.h"
#include "scan/ClamavEngine.h"
#include "scan/ScanEngine.h"

namespace vk::app {
namespace {

QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

DatabaseInfoBox::DatabaseInfoBox(QWidget* parent) : QGroupBox(QStringLiteral("Virus Database Info:"), parent) {
    auto* grid = new QGridLayout(this);
    lblDBVersion_ = valueLabel("lblDBVersion", this);
    lblDBDate_ = valueLabel("lblDBDate", this);
    lblDBCount_ = valueLabel("lblDBCount", this);
    grid->addWidget(new QLabel(QStringLiteral("Virus Database Version:"), this), 0, 0);
    grid->addWidget(lblDBVersion_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Date Released:"), this), 1, 0);
    grid->addWidget(lblDBDate_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Signature Count:"), this), 2, 0);
    grid->addWidget(lblDBCount_, 2, 1);
    lblClamAVVersion_ = valueLabel("lblClamAVVersion", this);
    lblClamAVDate_ = valueLabel("lblClamAVDate", this);
    lblClamAVCount_ = valueLabel("lblClamAVCount", this);
    const char* captions[3] = {"ClamAV Database Version:", "ClamAV Database Date:", "ClamAV Signature Count:"};
    QLabel* values[3] = {lblClamAVVersion_, lblClamAVDate_, lblClamAVCount_};
    for (int i = 0; i < 3; ++i) {
        clamavCaptions_[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        grid->addWidget(clamavCaptions_[i], 3 + i, 0);
        grid->addWidget(values[i], 3 + i, 1);
        clamavCaptions_[i]->setVisible(false);
        values[i]->setVisible(false);
    }
    grid->setColumnStretch(1, 1);
}

void DatabaseInfoBox::showDatabase(const scan::ScanEngine& engine, std::int64_t now) {
    lblDBVersion_->setText(fromBytes(engine.vDatabaseVersion()));
    const auto& d = engine.vDatabaseReleaseDate();
    QDate date(d.year, d.month, d.day);
    lblDBDate_->setText(date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString());
    lblDBCount_->setText(QString::number(engine.vDatabaseSize()));

    const auto& clamav = engine.clamav();
    for (QLabel* l : clamavCaptions_) l->setVisible(clamav != nullptr);
    for (QLabel* l : {lblClamAVVersion_, lblClamAVDate_, lblClamAVCount_}) l->setVisible(clamav != nullptr);
    if (!clamav) return;
    lblClamAVVersion_->setText(clamav->version() ? QStringLiteral("daily %1").arg(clamav->version())
                                                 : QStringLiteral("unversioned"));
    QString dateText;
    QPalette palette;
    if (clamav->databaseTime() > 0) {
        QDateTime built = QDateTime::fromSecsSinceEpoch(clamav->databaseTime());
        dateText = QLocale().toString(built.date(), QLocale::ShortFormat);
        if (now == 0) now = QDateTime::currentSecsSinceEpoch();
        if (scan::clamavDatabaseOutdated(clamav->databaseTime(), now)) {
            dateText += QStringLiteral(" (outdated: older than 7 days; clamav-freshclam updates it)");
            palette.setColor(QPalette::WindowText, Qt::red);
        }
    }
    lblClamAVDate_->setText(dateText);
    lblClamAVDate_->setPalette(palette);
    lblClamAVCount_->setText(QString::fromStdString(scan::groupedCount(clamav->signatureCount())));
}

}  // namespace vk::app
