#pragma once

#include <QPointer>
#include <QUrl>
#include <memory>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

class Injector;

// The help centre's host in the information dictionary.
inline const QString HelpCenterURLInfoDictKey = QStringLiteral("TovrinHelpCenterURL");

// The last screen of a banned member: the account's address, the help centre's request form and
// the two bundled pages. Nothing leads away from it.
class BannedAccountViewController : public ui::ViewController {
public:
    // `helpCenterURL`: the help centre's host; the request form lies on it.
    explicit BannedAccountViewController(QUrl helpCenterURL);
    ~BannedAccountViewController() override;

    // The container outlives every screen it made, so it is not kept alive from here.
    void setInjector(Injector* injector) { injector_ = injector; }
    Injector* injector() const { return injector_; }

    // Read once, when the view loads.
    const QString& email() const { return email_; }
    void setEmail(const QString& email) { email_ = email; }

    ui::Label* emailLabel() const { return emailLabel_; }
    ui::Button* customerServiceButton() const { return customerServiceButton_; }
    ui::Button* moreButton() const { return moreButton_; }

    QUrl helpCenterRequestFormURL() const;

    void customerServiceButtonTapped(ui::Button& sender);
    void moreButtonTapped(ui::Button& sender);
    void displayLocalWebPageNamed(const QString& name, const QString& title);
    void displayURL(const QUrl& url, const QString& title);
    void dismissCurrentModal();

    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    QUrl helpCenterURL_;
    QString email_;
    Injector* injector_ = nullptr;
    QPointer<ui::Label> headerLabel_;
    QPointer<ui::Label> detailLabel_;
    QPointer<ui::Label> emailLabel_;
    QPointer<ui::Button> customerServiceButton_;
    QPointer<ui::Button> moreButton_;
};

}  // namespace tovrin
