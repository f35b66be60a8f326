#include "net/SendMail.h"
#include "scan/FarwatchSettings.h"
#include "scan/ScanEngine.h"

namespace vk::scan {

FarwatchOutcome ScanEngine::executeFarwatch() {
    FarwatchOutcome outcome;
    if (!enableFarwatch_ || farwatchLog_.empty()) return outcome;
    // No error ends anything here: a report that cannot go is only said.
    outcome.state = FarwatchOutcome::State::NotSent;
    try {
        net::SendMail& mail = farwatchMail();
        const FarwatchMailSettings& s = farwatchMailSettings_;
        mail.setSubject("Farwatch Report");
        mail.setMessage(farwatchReportBody(*this));
        mail.setFrom(s.sender);
        mail.setEncodeType(0);
        mail.setRecipient(s.recipient);
        mail.setSmtpPort(s.smtpPort);
        mail.setUseStartTls(true);
        mail.setTlsVerify(s.tlsVerify);
        mail.mxLookup().setReplyTimeout(s.mxTimeout);
        if (s.smtpHost.empty()) {
            mail.setUseAuthentication(false);
            mail.setSmtpHost(mail.mxQuery(s.mailDomain));
        } else {
            // Most home networks block direct delivery on port 25: a relay.
            mail.setUseAuthentication(!s.smtpUser.empty());
            mail.setUsername(s.smtpUser);
            mail.setPassword(s.smtpPassword);
            mail.setSmtpHost(s.smtpHost);
        }
        mail.setConnectRetry(10);
        mail.send();
        if (mail.lastOutcome() == net::SendMail::Outcome::Sent) outcome.state = FarwatchOutcome::State::Sent;
        outcome.reason = mail.lastFailure();
    } catch (const std::exception& e) {
        outcome.reason = e.what();
    } catch (...) {
        outcome.reason = "unexpected error";
    }
    return outcome;
}

net::SendMail& ScanEngine::farwatchMail() {
    if (!mail_) mail_ = std::make_unique<net::SendMail>(nullptr, pump_);
    return *mail_;
}

}  // namespace vk::scan
