/*
 * Runs the settings table and every action reached from it. loadView creates each cell once and
 * groups the cells into sections_, registering each one under its own address so the table hands
 * back that same object. The data source methods read sections_, and didSelectRow picks the action
 * by comparing the selected cell with the stored pointers. Services arrive through
 * setupWithUserSession and the injector, which must come before viewDidLoad because viewDidLoad
 * dereferences authStorage_, localPreferences_ and profileService_. Closures hold the controller
 * weakly and copy the status queue and a session stamp, so outcomes still reach the member after
 * the screen is gone.
 */
#include "Settings/Screens/SettingsViewController.h"

#include "API/TovrinServiceError.h"
#include "Analytics/Screens/ViewController+TovrinEvent.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/Screens/BannedAccountViewController.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/UserSession.h"
#include "Blocked/BlockedUserManager.h"
#include "Categories/Error+TovrinErrorString.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "DebugMode/Screens/SetDebugLocationViewController.h"
#include "Helpers/DeferredBlockExecutor.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/DeleteProfileService.h"
#include "Profile/ProfileService.h"
#include "Profile/ProfileUpdate.h"
#include "Profile/ProfileUpdateQueue.h"
#include "StatusMessages/StatusMessageQueue.h"
#include "UserInterface/AccountForm.h"
#include "UserInterface/WebViewController.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"

namespace tovrin {

namespace {

// Row height, header heights for titled and untitled sections, and the left margin shared by
// separators and header labels.
constexpr double SettingsRowHeight = 50;
constexpr double SettingsHeaderHeight = 44;
constexpr double SettingsGapHeight = 24;
constexpr double SettingsMargin = 15;

// A row of the settings table: off-white text on the dark ground, a value in the form's grey.
ui::TableViewCell* makeSettingsCell(ui::TableView* table, const QString& title,
                                    ui::TableViewCell::Style style = ui::TableViewCell::Style::Default) {
    // Hidden at once, because as a child of the table it would otherwise show wherever it sits
    // when the table is shown.
    auto* cell = new ui::TableViewCell(style, table);
    cell->hide();
    cell->setBackgroundColor(tovrinGrayBlack1Color());
    cell->selectedBackgroundView()->setBackgroundColor(tovrinGrayBlack3Color());
    cell->textLabel()->setText(title);
    cell->textLabel()->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    cell->textLabel()->setTextColor(tovrinOffWhiteColor());
    cell->detailTextLabel()->setFont(tovrinFont(QStringLiteral("DIN OT"), 16));
    cell->detailTextLabel()->setTextColor(tovrinFormValueTextColor());
    cell->setIsAccessibilityElement(true);
    return cell;
}

ui::TableViewCell* makeDisclosureCell(ui::TableView* table, const QString& title,
                                      ui::TableViewCell::Style style = ui::TableViewCell::Style::Default) {
    // The disclosure chevron marks rows that lead to another screen or to a sheet.
    auto* cell = makeSettingsCell(table, title, style);
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

// The log-out row: a button over the whole row, which the row's own selection leaves alone.
class ButtonCell : public ui::TableViewCell {
public:
    // The button is added to contentView, and layoutSubviews keeps it covering the whole content
    // area whenever the row resizes.
    ButtonCell(ui::Button* button, QWidget* parent) : TableViewCell(Style::Default, parent), button_(button) {
        contentView()->addSubview(button);
    }

protected:
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        button_->setFrame(contentView()->bounds());
    }

private:
    // Not owned here; the button lives as a child of contentView.
    ui::Button* button_;
};

}  // namespace

SettingsViewController::SettingsViewController() {
    setTitle(localizedString("Settings"));
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::setupWithUserSession(SettingsViewControllerServices services) {
    // Of these services, userSession_, profileUpdateQueue_, blockedUserManager_ and
    // deleteProfileService_ are checked before use and may be null; the rest are required.
    userSession_ = std::move(services.userSession);
    profileService_ = std::move(services.profileService);
    profileUpdateQueue_ = std::move(services.profileUpdateQueue);
    blockedUserManager_ = std::move(services.blockedUserManager);
    statusMessageQueue_ = std::move(services.statusMessageQueue);
    localPreferences_ = std::move(services.localPreferences);
    authStorage_ = std::move(services.authStorage);
    deferredBlockExecutor_ = std::move(services.deferredBlockExecutor);
    deleteProfileService_ = std::move(services.deleteProfileService);
    notificationCenter_ = std::move(services.notificationCenter);
}

// MARK: - The table

void SettingsViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(tovrinGrayBlack2Color());
    root->setAccessibilityIdentifier(QStringLiteral("SettingsView"));
    // A grouped table, whose section headers come from viewForHeaderInSection and
    // heightForHeaderInSection.
    auto* table = new ui::TableView(ui::TableView::Style::Grouped, root);
    table->setBackgroundColor(tovrinGrayBlack2Color());
    table->setSeparatorColor(tovrinGrayBlack3Color());
    table->setSeparatorInset(SettingsMargin);
    table->setRowHeight(SettingsRowHeight);
    table->setAccessibilityIdentifier(QStringLiteral("SettingsTable"));
    tableView_ = table;

    // Value1 style gives the row a detail label on the right, kept as emailTextLabel_ to show the
    // stored address.
    changeEmailCell_ = makeDisclosureCell(table, localizedString("Email"), ui::TableViewCell::Style::Value1);
    emailTextLabel_ = changeEmailCell_->detailTextLabel();
    changePasswordCell_ = makeDisclosureCell(table, localizedString("Change Password"));

    // The row does nothing on selection, because didSelectRow has no branch for it and only the
    // switch acts.
    showDistanceCell_ = makeSettingsCell(table, localizedString("Show Distance"));
    showDistanceCell_->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    // The switch is what a person acts on: the row only holds it.
    showDistanceCell_->setIsAccessibilityElement(false);
    showDistanceCell_->setAccessibilityRole(QAccessible::Client);
    showDistanceSwitch_ = new ui::Switch();
    showDistanceSwitch_->setOnTintColor(tovrinGoldenRodColor());
    showDistanceSwitch_->setAccessibilityIdentifier(QStringLiteral("ShowDistanceSwitch"));
    // As the accessory view, the switch sits at the row's trailing edge and takes the taps.
    showDistanceCell_->setAccessoryView(showDistanceSwitch_);
    unitSystemCell_ =
        makeDisclosureCell(table, localizedString("Unit System"), ui::TableViewCell::Style::Value1);
    unitSystemLabel_ = unitSystemCell_->detailTextLabel();

    supportCell_ = makeDisclosureCell(table, localizedString("Tovrin Support"));
    profileGuidelinesCell_ = makeDisclosureCell(table, localizedString("Profile Guidelines"));
    termsOfServiceCell_ = makeDisclosureCell(table, localizedString("Terms of Service"));
    privacyPolicyCell_ = makeDisclosureCell(table, localizedString("Privacy Policy"));

    unblockAllCell_ = makeSettingsCell(table, localizedString("Unblock All"));
    deleteProfileCell_ = makeSettingsCell(table, localizedString("Delete Profile"));
    deleteProfileCell_->textLabel()->setTextColor(tovrinDestructiveActionColor());

    logoutButton_ = new ui::Button(ui::Button::Type::Custom);
    logoutButton_->setTitle(localizedString("Log Out"));
    logoutButton_->setTitleColor(tovrinGoldenRodColor());
    logoutButton_->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 16));
    logoutButton_->setAccessibilityIdentifier(QStringLiteral("LogOutButton"));
    // Selection is turned off for the log-out row, so only the button's own target logs out.
    logoutCell_ = new ButtonCell(logoutButton_, table);
    logoutCell_->hide();
    logoutCell_->setBackgroundColor(tovrinGrayBlack1Color());
    logoutCell_->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    logoutCell_->setAccessibilityRole(QAccessible::Client);

    // A row with an empty title, whose text label shows the version line from setupVersionLabel,
    // centred in smaller grey type.
    versionCell_ = makeSettingsCell(table, QString());
    versionCell_->setBackgroundColor(tovrinGrayBlack2Color());
    versionCell_->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    versionCell_->setAccessibilityRole(QAccessible::StaticText);
    versionLabel_ = versionCell_->textLabel();
    versionLabel_->setFont(tovrinFont(QStringLiteral("DIN OT"), 13));
    versionLabel_->setTextColor(tovrinFormValueTextColor());
    versionLabel_->setTextAlignment(Qt::AlignCenter);

    // Five sections. The last two have empty titles, which the header methods turn into a plain
    // 24-point gap. Every data source method indexes this vector, so it must be filled before the
    // table asks for rows.
    sections_ = {
        {localizedString("Account"), {changeEmailCell_, changePasswordCell_}},
        {localizedString("Preferences"), {showDistanceCell_, unitSystemCell_}},
        {localizedString("Support"),
         {supportCell_, profileGuidelinesCell_, termsOfServiceCell_, privacyPolicyCell_}},
        {QString(), {unblockAllCell_, deleteProfileCell_}},
        {QString(), {logoutCell_, versionCell_}},
    };
    // One identifier per row, each with its one cell: the table hands back the outlet itself.
    for (const Section& section : sections_) {
        for (ui::TableViewCell* cell : section.cells) {
            // With a QPointer, the factory returns null rather than a dangling pointer if the cell
            // has been destroyed.
            const QPointer<ui::TableViewCell> kept = cell;
            // The key is the cell's address in hex, and cellForRowAtIndexPath rebuilds the same
            // key from the same pointer.
            table->registerCell(QString::number(quintptr(cell), 16), [kept] { return kept.data(); });
        }
    }
    setView(root);
}

void SettingsViewController::viewWillLayoutSubviews() {
    tableView_->setFrame(view()->bounds());
}

int SettingsViewController::numberOfSections(ui::TableView&) {
    return int(sections_.size());
}

int SettingsViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // at() throws on a section index outside sections_ instead of reading past the end.
    return int(sections_.at(size_t(section)).cells.size());
}

ui::TableViewCell* SettingsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
    // Looks up the stored cell, then dequeues by that cell's key, which returns the very object
    // registered in loadView.
    ui::TableViewCell* cell = sections_.at(size_t(indexPath.section)).cells.at(size_t(indexPath.row()));
    return tableView.dequeueReusableCell(QString::number(quintptr(cell), 16), indexPath);
}

QString SettingsViewController::titleForHeaderInSection(ui::TableView&, int section) {
    return sections_.at(size_t(section)).title;
}

// Untitled sections get an empty spacer view. Titled ones get an upper-case label, so "Account"
// shows as ACCOUNT, placed at y = 44 − 28 = 16 and 20 high, which leaves it 8 points above the
// header's bottom.
ui::View* SettingsViewController::viewForHeaderInSection(ui::TableView&, int section) {
    const QString& title = sections_.at(size_t(section)).title;
    auto* header = new ui::View();
    if (title.isEmpty()) return header;
    auto* label = new ui::Label(title.toUpper(), header);
    label->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 13));
    label->setTextColor(tovrinFormValueTextColor());
    label->setFrame(QRectF(SettingsMargin, SettingsHeaderHeight - 28, 280, 20));
    label->setAccessibilityRole(QAccessible::Heading);
    return header;
}

std::optional<double> SettingsViewController::heightForHeaderInSection(ui::TableView&, int section) {
    // 24 for an untitled section and 44 for a titled one, matching the label placement above.
    return sections_.at(size_t(section)).title.isEmpty() ? SettingsGapHeight : SettingsHeaderHeight;
}

// The row is told by which cell it is; a row of no outlet's (log out, version) only deselects.
void SettingsViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // This comparison works only because each row's cell is the registered object itself.
    const ui::TableViewCell* cell = tableView.cellForRowAtIndexPath(indexPath);
    if (cell == changeEmailCell_) {
        // If the injector returns no screen, the tap only deselects. Otherwise settings becomes
        // the delegate, so a success pops the screen and confirms.
        if (auto screen = injector_->get<UpdateEmailViewController>()) {
            screen->setDelegate(weakSelf<SettingsViewController>());
            navigationController()->pushViewController(screen, true);
        }
    } else if (cell == changePasswordCell_) {
        if (auto screen = injector_->get<PasswordViewController>()) {
            screen->setDelegate(weakSelf<SettingsViewController>());
            navigationController()->pushViewController(screen, true);
        }
    } else if (cell == unitSystemCell_) {
        unitSystemCellTapped();
    } else if (cell == supportCell_) {
        displayURL(helpCenterURL(), localizedString("Tovrin Support"));
    } else if (cell == profileGuidelinesCell_) {
        displayLocalWebPageNamed(QStringLiteral("profileGuidelines"), localizedString("Profile Guidelines"));
    } else if (cell == termsOfServiceCell_) {
        displayLocalWebPageNamed(QStringLiteral("termsOfService"), localizedString("Terms of Service"));
    } else if (cell == privacyPolicyCell_) {
        displayLocalWebPageNamed(QStringLiteral("privacyPolicy"), localizedString("Privacy Policy"));
    } else if (cell == unblockAllCell_) {
        unblockAllCellTapped();
    } else if (cell == deleteProfileCell_) {
        deleteProfileTapped();
    }
    // Deselects on every path, including the log-out and version rows.
    tableView.deselectRow(indexPath, false);
}

// MARK: - View life cycle

void SettingsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The table receives shared pointers to this controller as both data source and delegate.
    tableView_->setDataSource(sharedSelf<SettingsViewController>());
    tableView_->setDelegate(sharedSelf<SettingsViewController>());
    setUpDebugUIIfNeeded();
    setupVersionLabel();
    updateAccessibilityForDistanceCell();
    updateUnitSystemCell();
    // The switch itself is made accessible, while loadView took its row out of the accessibility
    // tree.
    showDistanceSwitch_->setIsAccessibilityElement(true);
    const std::weak_ptr<SettingsViewController> weak = weakSelf<SettingsViewController>();
    showDistanceSwitch_->addTarget(ui::Control::ValueChanged, [weak](ui::Control& sender) {
        // The static_cast is sound because only showDistanceSwitch_ has this target.
        if (auto self = weak.lock()) self->showDistanceTapped(static_cast<ui::Switch&>(sender));
    });
    logoutButton_->addTarget(ui::Control::TouchUpInside, [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->logoutTapped(static_cast<ui::Button&>(sender));
    });
    navigationItem().setLeftBarButtonItem(AccountForm::makeBackButton(weak));
    if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(Qt::white);
    const std::optional<LoginCredentials> credentials = authStorage_->loginCredentials();
    emailTextLabel_->setText(credentials ? credentials->email().value_or(QString()) : QString());
    changeEmailCell_->setAccessibilityLabel(localizedString("Email"));
    changeEmailCell_->setAccessibilityValue(emailTextLabel_->text());
    // Runs last, after the switch's target is wired: a tap made before the answer sets
    // showDistanceChosen_, and the answer is then ignored.
    fetchShowDistanceSetting();
}

// A changed address shows on return, to a screen reader as well.
void SettingsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    const std::optional<LoginCredentials> credentials = authStorage_->loginCredentials();
    // Read again on every appearance, because the change-email screen may have stored a new
    // address.
    emailTextLabel_->setText(credentials ? credentials->email().value_or(QString()) : QString());
    changeEmailCell_->setAccessibilityValue(emailTextLabel_->text());
}

void SettingsViewController::setUpDebugUIIfNeeded() {
    const auto defaults = injector_ ? injector_->get<UserDefaults>() : nullptr;
    // Without an injector, without UserDefaults, or with the debug key off, the bar gets no Debug
    // button.
    if (!defaults || !defaults->boolForKey(DebugUIUserDefaultsKey)) return;
    const std::weak_ptr<SettingsViewController> weak = weakSelf<SettingsViewController>();
    debugButton_ =
        std::make_shared<ui::BarButtonItem>(QStringLiteral("Debug"), ui::BarButtonItem::Style::Plain, [weak] {
            // The closure reaches debugButton_ through the weak controller rather than capturing
            // the item that holds the closure.
            const auto self = weak.lock();
            if (self && self->debugButton_) self->debugTapped(*self->debugButton_);
        });
    navigationItem().setRightBarButtonItem(debugButton_);
}

void SettingsViewController::setupVersionLabel() {
    const auto bundle = Bundle::main();
    // Both values come from the main bundle's info dictionary, and a missing key shows as an empty
    // string.
    versionLabel_->setText(localizedFormat(
        "Version %@ Build %@",
        {bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString(),
         bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString()}));
}

// One name whatever its state: the switch's checked state says whether the distance shows.
void SettingsViewController::updateAccessibilityForDistanceCell() {
    showDistanceSwitch_->setAccessibilityLabel(localizedString("Show distance"));
}

void SettingsViewController::updateUnitSystemCell() {
    unitSystemLabel_->setText(textForUnitSystem(localPreferences_->unitSystem()));
}

QString SettingsViewController::textForUnitSystem(quint64 unitSystem) {
    // 1 reads Metric and any other value reads Imperial (U.S.); the sheet offers only 0 and 1.
    return unitSystem == 1 ? localizedString("Metric") : localizedString("Imperial (U.S.)");
}

QUrl SettingsViewController::helpCenterURL() const {
    // Uses the injected bundle when there is an injector and the main bundle otherwise. The stored
    // URL keeps its scheme and host, while any path, query or fragment it had gives way to
    // /hc/en-us.
    const auto bundle = injector_ ? injector_->get<Bundle>() : Bundle::main();
    QUrl url(bundle->objectForInfoDictionaryKey(HelpCenterURLInfoDictKey).toString());
    url.setPath(QStringLiteral("/hc/en-us"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// MARK: - Show distance

// Before the member flips the switch, the profile decides it; a failed fetch shows it off.
void SettingsViewController::fetchShowDistanceSetting() {
    // Without a session or a profile ID, the fetch is made with an empty ID.
    const QString profileID = userSession_ ? userSession_->profileID().value_or(QString()) : QString();
    profileService_->fullProfileForID(profileID)
        .then(weakSelf<SettingsViewController>(),
              [](SettingsViewController& self, const std::shared_ptr<FullProfile>& profile) {
                  // A tap already made wins over the fetched value, whichever of the two comes
                  // first.
                  if (self.showDistanceChosen_) return;
                  const auto& attributes = profile ? profile->extendedProfileAttributes() : nullptr;
                  // The switch is on only when the profile, its extended attributes and their
                  // showDistance value are all present and the value is true.
                  self.showDistanceSwitch_->setOn(attributes && attributes->showDistance().value_or(false),
                                                  false);
                  self.updateAccessibilityForDistanceCell();
              })
        .catchError(weakSelf<SettingsViewController>(), [](SettingsViewController& self, const Error&) {
            if (self.showDistanceChosen_) return;
            self.showDistanceSwitch_->setOn(false, false);
            self.updateAccessibilityForDistanceCell();
        });
}

// The change is the flag alone, made on the profile as the service has it once the member's earlier
// own-profile writes (an editor's save) have answered, so neither undoes the other; until the save
// is over the switch takes no taps, and a failure turns it back with a message: it never shows a
// setting that was not saved.
void SettingsViewController::showDistanceTapped(ui::Switch& sender) {
    const bool chosen = sender.isOn();
    // Marks the setting as the member's, so a late fetch answer no longer overrides it.
    showDistanceChosen_ = true;
    // Stays disabled until the save settles; either callback below enables it again.
    sender.setEnabled(false);
    updateAccessibilityForDistanceCell();
    const auto weak = weakSelf<SettingsViewController>();
    const QString failureAction = localizedString("change distance setting");
    const quint64 session = statusMessageQueue_->currentSession();
    const Promise<ProfileUpdate> saved =
        profileUpdateQueue_ ? profileUpdateQueue_->enqueueProfileChange(
                                  [chosen](const ProfileUpdateQueue::Turn& turn) {
                                      // turn.current is the profile as the queue last has it, so
                                      // only the flag changes on top of the earlier writes; when
                                      // no update can be built, the empty result is returned as it
                                      // is.
                                      auto update = ProfileUpdateQueue::updateFromFullProfile(turn.current);
                                      if (update) update->setShowDistance(chosen);
                                      return update;
                                  },
                                  true)
                            : Promise<ProfileUpdate>::rejected(tovrinServiceError(TovrinServiceErrorGeneric));
    saved
        .then([weak](const ProfileUpdate&) {
            if (const auto self = weak.lock()) self->showDistanceSwitch_->setEnabled(true);
        })
        .catchError([weak, queue = statusMessageQueue_, chosen, failureAction, session](const Error& error) {
            // The member hears of it even after leaving the screen, but not once signed out.
            queue->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, failureAction), StatusMessageStyleError),
                session);
            const auto self = weak.lock();
            if (!self) return;
            // Turns the switch back to its value before the tap: a failed turn-off shows it on
            // again.
            self->showDistanceSwitch_->setOn(!chosen, false);
            self->showDistanceSwitch_->setEnabled(true);
            self->updateAccessibilityForDistanceCell();
        });
}

// MARK: - Actions

void SettingsViewController::logoutTapped(ui::Button&) {
    // The analytics event is recorded first; with no session, only the event is sent.
    TOVRIN_EVENT(*this, EVENT_settings_logged_out);
    if (userSession_) userSession_->logout();
}

void SettingsViewController::presentSheet(const std::shared_ptr<ui::ViewController>& sheet) {
    presentViewController(sheet, true);
    // The sheet's view is tinted with the default blue after it is presented.
    sheet->view()->setTintColor(defaultBlueColor());
}

// A phone shows its sheets at the bottom edge, so they need no anchor.
void SettingsViewController::debugTapped(ui::BarButtonItem&) {
    auto sheet =
        std::make_shared<ui::AlertController>(QString(), QString(), ui::AlertController::Style::ActionSheet);
    sheet->setAccessibilityLabel(localizedString("Debug"));
    const std::weak_ptr<SettingsViewController> weak = weakSelf<SettingsViewController>();
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Set Location"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            const auto self = weak.lock();
            // Checked again when the action is tapped, because by then the controller may be gone
            // or outside a navigation stack.
            if (!self || !self->navigationController()) return;
            if (auto screen = self->injector_->get<SetDebugLocationViewController>())
                self->navigationController()->pushViewController(screen, true);
        }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentSheet(sheet);
}

void SettingsViewController::unitSystemCellTapped() {
    auto sheet = std::make_shared<ui::AlertController>(QStringLiteral("Unit System"),
                                                       QStringLiteral("Select your preferred unit system"),
                                                       ui::AlertController::Style::ActionSheet);
    const std::weak_ptr<SettingsViewController> weak = weakSelf<SettingsViewController>();
    // One action for each system, 0 then 1, each labelled by textForUnitSystem so the sheet
    // matches the cell's text.
    for (const quint64 system : {quint64(0), quint64(1)}) {
        sheet->addAction(std::make_shared<ui::AlertAction>(
            textForUnitSystem(system), ui::AlertAction::Style::Default, [weak, system](ui::AlertAction&) {
                const auto self = weak.lock();
                if (!self) return;
                // Stores the choice, then reads it back into the cell, so the cell shows what was
                // stored.
                self->localPreferences_->setUnitSystem(system);
                self->updateUnitSystemCell();
            }));
    }
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentSheet(sheet);
}

void SettingsViewController::unblockAllCellTapped() {
    auto sheet = std::make_shared<ui::AlertController>(
        localizedString("Are you sure you want to unblock everyone you've blocked?"), QString(),
        ui::AlertController::Style::ActionSheet);
    const std::weak_ptr<SettingsViewController> weak = weakSelf<SettingsViewController>();
    sheet->addAction(std::make_shared<ui::AlertAction>(
        localizedString("Unblock All"), ui::AlertAction::Style::Default, [weak](ui::AlertAction&) {
            // The unblock runs only after this confirmation; Cancel does nothing.
            if (const auto self = weak.lock()) self->unblockAllUsers();
        }));
    sheet->addAction(
        std::make_shared<ui::AlertAction>(localizedString("Cancel"), ui::AlertAction::Style::Cancel));
    presentSheet(sheet);
}

void SettingsViewController::deleteProfileTapped() {
    auto alert = std::make_shared<ui::AlertController>(
        QStringLiteral("Delete Profile"), QStringLiteral("Are you sure you want to delete your profile?"),
        ui::AlertController::Style::Alert);
    const std::weak_ptr<SettingsViewController> weak = weakSelf<SettingsViewController>();
    alert->addAction(std::make_shared<ui::AlertAction>(
        QStringLiteral("Delete Profile"), ui::AlertAction::Style::Destructive, [weak](ui::AlertAction&) {
            // The deletion runs only through this destructive action; Cancel leaves the profile
            // alone.
            if (const auto self = weak.lock()) self->deleteProfile();
        }));
    alert->addAction(
        std::make_shared<ui::AlertAction>(QStringLiteral("Cancel"), ui::AlertAction::Style::Cancel));
    presentSheet(alert);
}

// The answer is the member's, not the screen's: its banner shows wherever the member went, and
// only the overlay of a screen still there is taken away.
void SettingsViewController::unblockAllUsers() {
    // The overlay goes up first, and both callbacks take it down if the screen is still there.
    tvr_presentModalActivityView(*this);
    const Promise<void> unblocked =
        blockedUserManager_ ? blockedUserManager_->unblockAllUsers()
                            : Promise<void>::rejected(tovrinServiceError(TovrinServiceErrorGeneric));
    const auto weak = weakSelf<SettingsViewController>();
    const auto queue = statusMessageQueue_;
    // Taken before the request, so the banners carry the stamp of the member who asked.
    const quint64 session = queue->currentSession();
    const QString failureAction = localizedString("unblock all");
    unblocked
        .then([weak, queue, session] {
            if (const auto self = weak.lock()) tvr_dismissModalActivityView(*self);
            queue->enqueueStatusMessage(
                StatusMessage(localizedString("Unblock successful!"), StatusMessageStyleInformation),
                session);
        })
        .catchError([weak, queue, failureAction, session](const Error& error) {
            if (const auto self = weak.lock()) tvr_dismissModalActivityView(*self);
            queue->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, failureAction), StatusMessageStyleError),
                session);
        });
}

// The account is gone once the service says so, whichever screen the member is on by then; a
// failure is a banner wherever they are. One deletion at a time per member: the member's service
// refuses a second while one runs, from this screen or another.
void SettingsViewController::deleteProfile() {
    // Returns quietly when there is no service or a deletion is already running, and the refused
    // tap gets no banner.
    if (!deleteProfileService_ || deleteProfileService_->isDeletingProfile()) return;
    const auto session = userSession_;
    const auto queue = statusMessageQueue_;
    // banners is the status queue's stamp for the failure message, separate from the user-session
    // generation used on success.
    const quint64 banners = queue->currentSession();
    const QString failureAction = localizedString("delete profile");
    deleteProfileService_->deleteProfile()
        .then([session, generation = session ? session->currentSessionGeneration() : 0](const QJsonValue&) {
            // A static call with captured copies, so it runs even when this screen is gone.
            signOutDeletedMember(session, generation);
        })
        .catchError([queue, failureAction, banners](const Error& error) {
            queue->enqueueStatusMessage(
                StatusMessage(tvr_errorStringForActionString(error, failureAction), StatusMessageStyleError),
                banners);
        });
}

// A member who signed out meanwhile, and whoever signed in after, is not signed out again.
void SettingsViewController::signOutDeletedMember(const std::shared_ptr<UserSession>& session,
                                                  quint64 generation) {
    // Logs out only when the session is still active and its generation is the one captured at
    // send time: a request sent at generation 3 does nothing once the member has signed out and
    // back in as 4.
    if (session && session->isSessionActive() && session->currentSessionGeneration() == generation)
        session->logout();
}

// MARK: - Pages

void SettingsViewController::displayLocalWebPageNamed(const QString& name, const QString& title) {
    // Loads the bundled resource of that name with the html extension.
    displayURL(Bundle::URLForResource(name, QStringLiteral("html")), title);
}

void SettingsViewController::displayURL(const QUrl& url, const QString& title) {
    // The injector makes a fresh page each time, titled after the row.
    auto page = injector_->get<WebViewController>();
    page->loadRequest(net::URLRequest(url));
    page->setTitle(title);
    navigationController()->pushViewController(page, true);
}

// MARK: - Account changes

void SettingsViewController::updateEmailViewControllerDidChangeEmail(UpdateEmailViewController&,
                                                                     quint64 session) {
    // Both account screens confirm the same way, each with its own text and its own session stamp.
    confirmAfterPop(localizedString("Email changed"), session);
}

void SettingsViewController::passwordViewControllerDidChangePassword(PasswordViewController&,
                                                                     quint64 session) {
    confirmAfterPop(localizedString("Password changed"), session);
}

// The confirmation comes after the pop, and not once the member who made the change signed out.
void SettingsViewController::confirmAfterPop(const QString& confirmation, quint64 session) {
    // Pops first, so the banner shows over settings; without a navigation controller nothing is
    // popped, but the banner still goes out.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    deferredBlockExecutor_->executeAfter(
        ConfirmationDelay, [queue = statusMessageQueue_, confirmation, session] {
            queue->enqueueStatusMessage(StatusMessage(confirmation, StatusMessageStyleInformation), session);
        });
}

}  // namespace tovrin
