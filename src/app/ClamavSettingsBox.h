#pragma once

#include <QGroupBox>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vk::app {

// "Also use ClamAV's signatures", with the folder they are loaded from, on
// the Search 'n Destroy settings page; bound to config.ini [ScanningOptions]
// UseClamAV and ClamAVFolder.
class ClamavSettingsBox : public QGroupBox {
    Q_OBJECT
public:
    ClamavSettingsBox(QWidget* parent, std::string configIni);

    // Reads the two keys into the controls; writes nothing.
    void loadSettings();

    QCheckBox* useBox() const { return chkUseClamAV_; }
    QLineEdit* folderBox() const { return txtClamAVFolder_; }
    QLabel* hint() const { return lblClamAVHint_; }

signals:
    // The switch or the folder changed and was written: ClamAV's engine is
    // to be loaded again (or dropped).
    void changed();

private:
    void chkUseClamAV_Click(bool on);
    void txtClamAVFolder_Finished();
    void showHint();

    std::string configIni_;
    QCheckBox* chkUseClamAV_;
    QLineEdit* txtClamAVFolder_;
    QLabel* lblClamAVHint_;
};

}  // namespace vk::app
