#pragma once

#include <QWidget>
#include <string>

#include "net/SampleSubmission.h"
#include "platform/EventPump.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vk::app {

class Dialogs;
class QtEventPump;
class XpProgressBar;

// The sample submission form the page and the stand-alone dialog share:
// fields, Browse, Send, the step under way with the progress of the upload,
// and Cancel, which ends the transfer at once.
class SubmissionForm : public QWidget, private net::SubmissionEvents, private platform::EventPump {
    Q_OBJECT
public:
    SubmissionForm(QWidget* parent, Dialogs& dialogs, QtEventPump& pump, std::string configIni);

    void setFile(const QString& path);
    // Browse: an open-file dialog; the chosen path goes into the file box.
    void browse();
    // Send: validates, uploads, tells the user how it went.
    void send();
    // Cancel: the running send stops at its next wait.
    void cancel();
    bool sending() const { return sending_; }

    QPushButton* sendButton() const { return cmdSendFile_; }
    QPushButton* browseButton() const { return cmdBrowse_; }
    QPushButton* cancelButton() const { return cmdCancel_; }
    QLabel* statusLabel() const { return lblSubmitStatus_; }

private:
    void fileTransferProgress(std::int64_t currentBytes, std::int64_t totalBytes) override;
    void step(const std::string& what) override;
    // The window's pump, with Cancel as the stop request.
    void pump() override;
    bool stopRequested() const override { return cancelRequested_; }

    Dialogs& dialogs_;
    QtEventPump& pump_;
    std::string configIni_;
    QLineEdit* txtSubmitFile_;
    QLineEdit* txtName_;
    QLineEdit* txtAddress_;
    QPlainTextEdit* txtReason_;
    QPushButton* cmdBrowse_;
    QPushButton* cmdSendFile_;
    QPushButton* cmdCancel_;
    QLabel* lblSubmitStatus_;
    XpProgressBar* prgSubmit_;
    bool sending_ = false;
    bool cancelRequested_ = false;
};

}  // namespace vk::app
