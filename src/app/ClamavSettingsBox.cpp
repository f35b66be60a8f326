#include "app/ClamavSettingsBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/TextFit.h"
#include "platform/IniProfile.h"
#include "scan/ClamavDatabaseFolder.h"
#include "scan/ScanSettings.h"

namespace vk::app {
namespace {
constexpr const char* kSection = "ScanningOptions";
}

ClamavSettingsBox::ClamavSettingsBox(QWidget* parent, std::string configIni)
    : QGroupBox(QStringLiteral("ClamAV:"), parent), configIni_(std::move(configIni)) {
    auto* layout = new QVBoxLayout(this);
    chkUseClamAV_ = new QCheckBox(QStringLiteral("Also use ClamAV's signatures"), this);
    chkUseClamAV_->setObjectName(QStringLiteral("chkUseClamAV"));
    layout->addWidget(chkUseClamAV_);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Database folder:"), this);
    txtClamAVFolder_ = new QLineEdit(this);
    txtClamAVFolder_->setObjectName(QStringLiteral("txtClamAVFolder"));
    label->setBuddy(txtClamAVFolder_);
    row->addSpacing(22);
    row->addWidget(label);
    row->addWidget(txtClamAVFolder_, 1);
    layout->addLayout(row);
    lblClamAVHint_ = new QLabel(this);
    lblClamAVHint_->setObjectName(QStringLiteral("lblClamAVHint"));
    lblClamAVHint_->setTextFormat(Qt::PlainText);
    lblClamAVHint_->setWordWrap(true);
    layout->addWidget(lblClamAVHint_);

    connect(chkUseClamAV_, &QCheckBox::clicked, this, &ClamavSettingsBox::chkUseClamAV_Click);
    connect(txtClamAVFolder_, &QLineEdit::editingFinished, this, &ClamavSettingsBox::txtClamAVFolder_Finished);
}

void ClamavSettingsBox::loadSettings() {
    scan::ScanSettings s = scan::readScanSettings(configIni_);
    chkUseClamAV_->setChecked(s.useClamav);
    txtClamAVFolder_->setText(fromBytes(s.clamavFolder));
    showHint();
}

void ClamavSettingsBox::showHint() {
    const std::string folder = toBytes(txtClamAVFolder_->text().trimmed());
    lblClamAVHint_->setText(
        scan::holdsClamavDatabases(folder)
            ? QString()
            : QStringLiteral("This folder holds no ClamAV database. Install the package clamav-freshclam "
                             "(sudo apt install clamav-freshclam): it downloads ClamAV's signatures to "
                             "/var/lib/clamav and keeps them up to date."));
    lblClamAVHint_->setVisible(!lblClamAVHint_->text().isEmpty());
}

void ClamavSettingsBox::chkUseClamAV_Click(bool on) {
    platform::writeProfileString(configIni_, kSection, "UseClamAV", on ? "1" : "0");
    emit changed();
}

void ClamavSettingsBox::txtClamAVFolder_Finished() {
    const std::string folder = toBytes(txtClamAVFolder_->text().trimmed());
    if (folder == scan::readScanSettings(configIni_).clamavFolder) return;
    platform::writeProfileString(configIni_, kSection, "ClamAVFolder", folder);
    showHint();
    if (chkUseClamAV_->isChecked()) emit changed();
}

}  // namespace vk::app
