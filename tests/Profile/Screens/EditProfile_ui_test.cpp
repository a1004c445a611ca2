/*
 * Runs the whole edit-profile screen against a loopback service with scripted answers: the router
 * pushes the editor over the test's main screen, every request is recorded, and tests check what
 * the form shows, when Save is enabled, and what body each PUT of the profile carries. The fixture
 * routes a load of profile 7 and a save answered at once; tests re-route either with failures,
 * held answers, or handlers that keep a profile on the service side. A held answer lets a test act
 * between a request and its reply, such as editing before the load arrives, or going back or
 * signing in another member before a save is answered. While an answer is held, tests drain
 * animations and the main queue themselves and do not use the settling helpers.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "API/AuthenticatedTovrinEndpoint.h"
#include "API/NearbyUser.h"
#include "Analytics/AnalyticsEvents.h"
#include "Authentication/AuthStorage.h"
#include "Authentication/UserSession.h"
#include "Cascade/NearbyUserJSONMapper.h"
#include "Categories/UI/Color+Tovrin.h"
#include "Media/MyProfileImageManager.h"
#include "Navigation/Router.h"
#include "Preferences/LocalPreferences.h"
#include "Profile/FullProfile.h"
#include "Profile/ProfileService.h"
#include "Profile/Screens/EditProfileView.h"
#include "Profile/Screens/EditProfileViewController.h"
#include "Profile/Screens/MyProfileViewController.h"
#include "Profile/Screens/ProfilePageViewController.h"
#include "Profile/Screens/ProfileScreensTestWorld.h"
#include "Profile/Screens/SelectableOptionsViewController.h"
#include "Profile/SelectableOptions.h"
#include "Settings/Screens/SettingsViewController.h"
#include "Throttling/TovrinWebAPIThrottler.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {
namespace {

using test::ScriptedResponse;

// Profile 7 as the service sends it: aboutMe padded with spaces and a newline, list IDs not in
// ascending order, and no facebook entry, so tests can see trimming, reordering and an empty
// handle row.
QJsonObject ownProfileJSON() {
    return QJsonObject{{"profileId", "7"},
                       {"displayName", "Member 7"},
                       {"age", 31},
                       {"aboutMe", "  Hello there.\n"},
                       {"showAge", true},
                       {"showDistance", true},
                       {"height", 180},
                       {"weight", 70000},
                       {"bodyType", 2},
                       {"ethnicity", 3},
                       {"relationshipStatus", 1},
                       {"lookingFor", QJsonArray{3, 2}},
                       {"tovrinTribes", QJsonArray{8, 1}},
                       {"socialNetworks", QJsonObject{{"twitter", QJsonObject{{"userId", "tw"}}},
                                                      {"instagram", QJsonObject{{"userId", "ig"}}}}}};
}

// Wraps one profile in a "profiles" array as compact JSON with status 200.
ScriptedResponse profileAnswer(const QJsonObject& profile) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{"profiles", QJsonArray{profile}}}).toJson(QJsonDocument::Compact));
}

// The editor of member "7" over the loopback service, pushed by the router over the main screen of
// the tests; its saves answered at once unless a test says otherwise.
class EditProfileTest : public testing::Test {
protected:
    EditProfileTest() {
        // Ads are left on, so the banner test can see the editor stop the banner and allow it
        // again.
        page.doubles.adController->setNoAds(false);
        page.world.route("GET /v3/profiles/7", profileAnswer(ownProfileJSON()));
        page.world.route("PUT /v3/me/profile", ScriptedResponse::json(200, "{}"));
    }

    static std::shared_ptr<NearbyUser> own() {
        // Member 7, the same ID the routed load answers for.
        return std::make_shared<NearbyUser>("7", "Member 7", std::nullopt, 31, std::nullopt, std::nullopt,
                                            false, true);
    }
    // Set through the injected preferences; the unit test below shows that only editors made after
    // the call use the new setting.
    void useUnits(quint64 unitSystem) {
        page.world.injector.get<LocalPreferences>()->setUnitSystem(unitSystem);
    }
    // Waits for the load only when asked and only if the top controller is an editor; returns null
    // when the push gave something else, which callers ASSERT on.
    std::shared_ptr<EditProfileViewController> open(bool waitForLoad = true) {
        page.router->showEditProfileScreenForUser(own());
        page.settle();
        auto editor =
            std::dynamic_pointer_cast<EditProfileViewController>(page.navigation->topViewController());
        if (editor && waitForLoad) {
            EXPECT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }));
        }
        page.settle();
        return editor;
    }
    // Both must hold: Save is the right bar item, not the spinner shown while a save is sent, and
    // it is enabled.
    bool saveEnabled(EditProfileViewController& editor) {
        return editor.navigationItem().rightBarButtonItem() == editor.saveButtonItem() &&
               editor.saveButtonItem()->isEnabled();
    }
    // A row of the form scrolled into view, then tapped.
    void tapRow(EditProfileViewController& editor, ui::View* row) {
        // Scrolled without animation and settled, so the tap hits the row where it now is; a
        // picker is tapped on its attribute view.
        editor.scrollView()->scrollRectToVisible(row->frame(), false);
        page.settle();
        auto* picker = qobject_cast<ProfileAttributePicker*>(row);
        test::tap(picker ? picker->attributeView() : row);
        page.settle();
    }
    void tapSave() {
        // Settled first so Save's enabled state is current before the view named SaveButton is
        // found and tapped.
        page.settle();
        test::tap(test::findView(page.window.get(), QStringLiteral("SaveButton")));
        page.settle();
    }
    QList<test::RecordedRequest> saves() const {
        // Saves in the order they were recorded.
        QList<test::RecordedRequest> found;
        for (const auto& request : page.world.requests())
            if (request.method == "PUT" && request.path == "/v3/me/profile") found << request;
        return found;
    }
    QJsonObject waitForSave(qsizetype count = 1) {
        // count is 1-based: waitForSave(2) returns the body of the second save. If the wait times
        // out, the failure is recorded and an empty object is returned instead of indexing past
        // the end.
        EXPECT_TRUE(test::runUntil([&] { return saves().size() >= count; }));
        return saves().size() >= count ? QJsonDocument::fromJson(saves()[count - 1].body).object()
                                       : QJsonObject();
    }
    qsizetype profileRequests() const {
        // Counts loads of profile 7, so a test can tell whether a retry or a save fetched the
        // profile again.
        qsizetype count = 0;
        for (const auto& request : page.world.requests())
            if (request.method == "GET" && request.path == "/v3/profiles/7") ++count;
        return count;
    }

    test::ProfileScreensTestWorld page;
    // Binds into page, which is declared first and so is built before this reference.
    std::shared_ptr<test::RecordingStatusMessages>& messages = page.messages;
    test::PostedEvents events;
};

// The narrowest phone, made before the window is.
struct NarrowestWindow {
    test::NarrowestPhone phone;
};
// Base classes are built in the order listed, so the narrow phone exists before EditProfileTest
// and its page and window; a member would have been built too late.
class EditProfileNarrowTest : private NarrowestWindow, public EditProfileTest {};

// Per case the units are set, then a fresh editor is taken from the injector. Metric gives 120
// heights from 122 to 241 in steps of 1 and 232 weights from 41000 to 272000 in steps of 1000.
// Imperial gives 48 heights, whole inches 48 to 95 times 2.54, shown first as 4'0", and 103
// weights, 90 to 600 in steps of 5 times 453.592.
TEST_F(EditProfileTest, HeightAndWeightEntriesFollowTheUnitSystemOfItsMaking) {
    struct Case {
        const char* name;
        quint64 unitSystem;
        size_t heights;
        double firstHeight, lastHeight;
        size_t weights;
        double firstWeight, lastWeight;
        const char* firstHeightText;
    };
    const Case cases[] = {
        {"metric", 1, 120, 122, 241, 232, 41000, 272000, "122 cm"},
        {"imperial", 0, 48, 48 * 2.54, 95 * 2.54, 103, 90 * 453.592, 600 * 453.592, "4'0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useUnits(c.unitSystem);
        const auto editor = page.world.injector.get<EditProfileViewController>();
        ASSERT_EQ(editor->heightValues().size(), c.heights);
        EXPECT_DOUBLE_EQ(editor->heightValues().front(), c.firstHeight);
        EXPECT_DOUBLE_EQ(editor->heightValues().back(), c.lastHeight);
        EXPECT_EQ(editor->possibleHeightStrings().size(), qsizetype(c.heights));
        EXPECT_EQ(editor->possibleHeightStrings().front(), c.firstHeightText);
        ASSERT_EQ(editor->weightValues().size(), c.weights);
        EXPECT_DOUBLE_EQ(editor->weightValues().front(), c.firstWeight);
        EXPECT_DOUBLE_EQ(editor->weightValues().back(), c.lastWeight);
        // A later change of the setting does not reach a screen already made.
        useUnits(1 - c.unitSystem);
        EXPECT_EQ(editor->heightValues().size(), c.heights);
    }
}

// The nearest entry wins and a tie takes the later one: 15 between 10 and 20 gives index 1. 180 in
// the metric list is entry 180 - 122 = 58. In imperial, 180 / 2.54 ≈ 70.9, so 71 in, index 23,
// whose value is 71 × 2.54 = 180.34. 300 lies past both ends and takes the last index, 119 or 47.
// No value or no entries give NotFound.
TEST_F(EditProfileTest, AStoredValueSelectsTheNearestEntryTiesGoingToTheLaterOne) {
    useUnits(1);
    const auto metric = page.world.injector.get<EditProfileViewController>()->heightValues();
    useUnits(0);
    const auto imperial = page.world.injector.get<EditProfileViewController>()->heightValues();
    struct Case {
        const char* name;
        std::optional<double> value;
        const std::vector<double>* values;
        qint64 expected;
    };
    const std::vector<double> tie{10, 20};
    const std::vector<double> empty;
    const Case cases[] = {
        {"180 cm in metric", 180, &metric, 180 - 122},
        {"180 cm in imperial is 71 in", 180, &imperial, 71 - 48},
        {"300 cm is the last entry", 300, &metric, 119},
        {"300 cm in imperial is 95 in", 300, &imperial, 47},
        {"exactly between two entries", 15, &tie, 1},
        {"no value", std::nullopt, &metric, ProfileAttributePicker::NotFound},
        {"no entries", 180, &empty, ProfileAttributePicker::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditProfileViewController::nearestValueIndexToValue(c.value, *c.values), c.expected);
    }
    EXPECT_DOUBLE_EQ(imperial[71 - 48], 180.34);
}

// Imperial units, so the height of 180 shows as 5'11". The loaded profile fills the form with
// aboutMe trimmed and the list rows in list order, and Save stays off until something changes.
TEST_F(EditProfileTest, TheFormShowsTheLoadedProfileAndSavesItWhole) {
    useUnits(0);
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    EXPECT_EQ(form.editNameView()->text(), "Member 7");
    EXPECT_EQ(form.editAboutMeView()->text(), "Hello there.");
    EXPECT_TRUE(form.editShowAgeView()->isToggledOn());
    EXPECT_EQ(form.editAgeView()->attributeValue(), "31");
    EXPECT_EQ(form.editHeightView()->attributeView()->attributeValue(), "5'11\"");
    EXPECT_EQ(form.editBodyTypeView()->attributeView()->attributeValue(), "Average");
    EXPECT_EQ(form.editEthnicityView()->attributeView()->attributeValue(), "Latino");
    EXPECT_EQ(form.editRelationshipStatusView()->attributeView()->attributeValue(), "Single");
    // In list order, whatever the profile's order.
    EXPECT_EQ(form.editTribesView()->text(), "Bear, Otter");
    EXPECT_EQ(form.editLookingForView()->text(), "Chat, Dates");
    EXPECT_EQ(form.editInstagramView()->text(), "ig");
    EXPECT_EQ(form.editTwitterView()->text(), "tw");
    EXPECT_EQ(form.editFacebookView()->text(), "");
    EXPECT_FALSE(saveEnabled(*editor));

    // A change: the age row emptied, a Facebook handle, Instagram emptied, weight to "Do Not Show".
    form.editAgeView()->setAttributeValue(QString(""));
    form.editFacebookView()->setText("fb.name");
    form.editInstagramView()->setText("");
    form.editWeightView()->setSelectedIndex(ProfileAttributePicker::NotFound);
    test::tap(form.editShowAgeView()->attributeNameLabel());
    page.settle();
    EXPECT_FALSE(form.editShowAgeView()->isToggledOn());
    ASSERT_TRUE(saveEnabled(*editor));
    tapSave();
    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("displayName"), "Member 7");
    EXPECT_EQ(body.value("aboutMe"), "Hello there.");
    EXPECT_EQ(body.value("age"), 0);
    EXPECT_EQ(body.value("showAge"), false);
    // showDistance, true in the profile, goes out as 1.
    EXPECT_EQ(body.value("showDistance"), 1);
    // The untouched imperial height saves its entry, not the stored value.
    EXPECT_DOUBLE_EQ(body.value("height").toDouble(), 180.34);
    EXPECT_TRUE(body.value("weight").isNull());
    EXPECT_EQ(body.value("bodyType"), 2);
    EXPECT_EQ(body.value("ethnicity"), 3);
    EXPECT_EQ(body.value("relationshipStatus"), 1);
    // The loaded [8, 1] goes back as [1, 8], and lookingFor [3, 2] as [2, 3].
    EXPECT_EQ(body.value("tovrinTribes"), (QJsonArray{1, 8}));
    EXPECT_EQ(body.value("lookingFor"), (QJsonArray{2, 3}));
    EXPECT_EQ(body.value("socialNetworks"), (QJsonObject{{"facebook", QJsonObject{{"userId", "fb.name"}}},
                                                         {"twitter", QJsonObject{{"userId", "tw"}}}}));
    // One update event for the one save, and a view event from opening the editor.
    EXPECT_EQ(events.names.count(EVENT_edit_profile_updated), 1);
    EXPECT_TRUE(events.names.contains(EVENT_edit_profile_viewed));
}

// Tab and Shift+Tab leave the name and the about-me for the next and previous control, as on any
// desktop form; they type no tab, so the save holds none.
TEST_F(EditProfileTest, TabLeavesTheNameAndTheAboutMeAndTheSaveHoldsNoTab) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    ui::TextView* name = form.editNameView()->textView();
    ui::TextView* about = form.editAboutMeView()->textView();
    ASSERT_TRUE(test::showKeyboard(form.editNameView()));
    test::pressKey(Qt::Key_A, Qt::ControlModifier);
    test::typeText("Sam");
    EXPECT_EQ(test::tabThrough(page.window.get(), 1), std::vector<ui::View*>{about});
    EXPECT_EQ(page.window->firstResponder(), about);
    EXPECT_EQ(test::tabThrough(page.window.get(), 1, true), std::vector<ui::View*>{name});
    for (int press = 0; press < 16; ++press) {
        test::pressKey(Qt::Key_Tab, press % 2 ? Qt::ShiftModifier : Qt::NoModifier);
        page.settle();
    }
    EXPECT_EQ(page.window->firstResponder(), name);
    EXPECT_EQ(form.editNameView()->text(), "Sam");
    EXPECT_EQ(form.editAboutMeView()->text(), "Hello there.");
    ASSERT_TRUE(saveEnabled(*editor));
    tapSave();
    EXPECT_EQ(waitForSave().value("displayName"), "Sam");
}

TEST_F(EditProfileTest, SaveWaitsForTheLoadedProfileAndAChangeAndAFailedLoadOffersARetry) {
    // The first load answers 500 and the retry's load succeeds.
    page.world.route("GET /v3/profiles/7", std::vector<ScriptedResponse>{ScriptedResponse::json(500, "{}"),
                                                                         profileAnswer(ownProfileJSON())});
    const auto editor = open(false);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Unable to load profile"});
    EXPECT_EQ(messages->styles, std::vector<qint64>{StatusMessageStyleRetry});
    // Without the profile every picker row stands on "Do Not Show" and a change leaves Save disabled.
    for (ProfileAttributePicker* picker : editor->editProfileView()->pickerRows()) {
        EXPECT_EQ(picker->selectedIndex(), ProfileAttributePicker::NotFound);
        EXPECT_EQ(picker->attributeView()->attributeValue(), "");
    }
    test::tap(editor->editProfileView()->editShowAgeView()->attributeSwitch());
    page.settle();
    EXPECT_FALSE(saveEnabled(*editor));
    // Runs the banner's Retry. After it, two loads were made and Save turns on, since the earlier
    // toggle still counts as a change.
    messages->actions.front()();
    ASSERT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }));
    EXPECT_EQ(profileRequests(), 2);
    EXPECT_EQ(editor->editProfileView()->editAboutMeView()->text(), "Hello there.");
    EXPECT_TRUE(saveEnabled(*editor));

    // Loaded and unchanged: disabled.
    page.navigation->popViewControllerAnimated(false);
    page.settle();
    const auto second = open();
    ASSERT_TRUE(second);
    EXPECT_FALSE(saveEnabled(*second));
}

// What the member changed while the profile was on its way stays when it comes; the rest fills in.
TEST_F(EditProfileTest, ChangesMadeBeforeTheProfileArrivesAreKeptWhenItDoes) {
    QJsonObject profile = ownProfileJSON();
    profile["showAge"] = false;
    // Held, so every edit below happens while the load is pending; the loaded showAge is false.
    page.world.route("GET /v3/profiles/7", ScriptedResponse::held(profileAnswer(profile)));
    // The screen settles without waiting for the network: the profile's answer is held.
    const auto settleScreen = [&] {
        test::drainAnimations();
        test::drainMainQueue();
        page.window->layoutIfNeeded();
    };
    page.router->showEditProfileScreenForUser(own());
    settleScreen();
    const auto editor =
        std::dynamic_pointer_cast<EditProfileViewController>(page.navigation->topViewController());
    ASSERT_TRUE(editor);
    // Proceeds only once the load's answer is actually held.
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
    EditProfileView& form = *editor->editProfileView();
    test::tap(form.editShowAgeView()->attributeSwitch());
    settleScreen();
    ASSERT_TRUE(form.editShowAgeView()->isToggledOn());
    for (LabelledTextView* row : {form.editAboutMeView(), form.editInstagramView()}) {
        ASSERT_TRUE(test::showKeyboard(row));
        settleScreen();
        test::typeText("early");
    }
    ASSERT_TRUE(test::showKeyboard(form.editAgeView()));
    settleScreen();
    test::typeText("40");
    form.editBodyTypeView()->openPicker();
    // Wheel row 1 is option 0, which the check after it requires to differ from the loaded
    // "Average".
    form.editBodyTypeView()->containedPickerDidSelectRow(*form.editBodyTypeView()->pickerView(), 1);
    settleScreen();
    const QString bodyType = form.editBodyTypeView()->attributeView()->attributeValue();
    ASSERT_NE(bodyType, "Average");
    // Shows that all the edits came before the profile.
    ASSERT_EQ(editor->fullProfile(), nullptr);

    page.world.server.releaseHeldResponses();
    ASSERT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }));
    page.settle();
    EXPECT_EQ(form.editAboutMeView()->text(), "early");
    EXPECT_EQ(form.editInstagramView()->text(), "early");
    EXPECT_EQ(form.editAgeView()->attributeValue(), "40");
    // Toggled on early, it stays on even though the profile arrives with showAge false.
    EXPECT_TRUE(form.editShowAgeView()->isToggledOn());
    EXPECT_EQ(form.editBodyTypeView()->attributeView()->attributeValue(), bodyType);
    // The rows the member left alone show the profile.
    EXPECT_EQ(form.editTwitterView()->text(), "tw");
    EXPECT_EQ(form.editEthnicityView()->attributeView()->attributeValue(), "Latino");
    ASSERT_TRUE(saveEnabled(*editor));
    tapSave();
    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("aboutMe"), "early");
    EXPECT_EQ(body.value("age"), 40);
    EXPECT_EQ(body.value("showAge"), true);
    EXPECT_EQ(body.value("ethnicity"), 3);
}

// Save keeps its golden title for when it can be tapped: disabled, it is drawn grey.
TEST_F(EditProfileTest, SaveLooksDisabledWhileItIsDisabled) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    // Finds Save on each call and returns an invalid colour when no Button is found, so the
    // comparisons fail instead of crashing.
    const auto titleColour = [&] {
        auto* save =
            qobject_cast<ui::Button*>(test::findView(page.window.get(), QStringLiteral("SaveButton")));
        return save ? save->titleLabel()->textColor() : QColor();
    };
    ASSERT_FALSE(saveEnabled(*editor));
    EXPECT_NE(titleColour(), tovrinGoldenRodColor());
    EXPECT_EQ(titleColour(), QColor(Qt::gray));
    test::saveScreenshot(page.window.get(), "EditProfile-save-disabled");
    test::tap(editor->editProfileView()->editShowAgeView()->attributeSwitch());
    page.settle();
    ASSERT_TRUE(saveEnabled(*editor));
    EXPECT_EQ(titleColour(), tovrinGoldenRodColor());
}

// IDs 99, 98 and 97 are in no list. Body type 99 shows as NotFound but is saved back as 99. The
// tribes show only Otter and save as [8, 97]. Ethnicity 98 is dropped because the member turns its
// wheel to row 0, so it saves as null.
TEST_F(EditProfileTest, OptionsTheListsLackAreSentBackUnlessTheMemberChangedThem) {
    QJsonObject profile = ownProfileJSON();
    profile["bodyType"] = 99;
    profile["ethnicity"] = 98;
    profile["tovrinTribes"] = QJsonArray{97, 8};
    page.world.route("GET /v3/profiles/7", profileAnswer(profile));
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    EXPECT_EQ(form.editBodyTypeView()->selectedIndex(), ProfileAttributePicker::NotFound);
    EXPECT_EQ(form.editTribesView()->text(), "Otter");
    // The member turns the ethnicity wheel to "Do Not Show": that one goes.
    form.editEthnicityView()->containedPickerDidSelectRow(*form.editEthnicityView()->pickerView(), 0);
    editor->enableSaveButton();
    tapSave();
    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("bodyType"), 99);
    EXPECT_TRUE(body.value("ethnicity").isNull());
    EXPECT_EQ(body.value("tovrinTribes"), (QJsonArray{8, 97}));
}

TEST_F(EditProfileTest, AFailedSaveOffersARetryResendingTheSameUpdate) {
    // The first save answers 500 and the retry's answer is held.
    page.world.route("PUT /v3/me/profile", std::vector<ScriptedResponse>{
                                               ScriptedResponse::json(500, "{}"),
                                               ScriptedResponse::held(ScriptedResponse::json(200, "{}"))});
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    form.editNameView()->setText("First");
    editor->enableSaveButton();
    tapSave();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    EXPECT_EQ(messages->texts, QStringList{"Unable to save changes"});
    EXPECT_EQ(messages->styles, std::vector<qint64>{StatusMessageStyleRetry});
    EXPECT_TRUE(saveEnabled(*editor));
    // A change after the failure is not in the retry.
    form.editNameView()->setText("Second");
    messages->actions.front()();
    // While the retry is in flight the spinner stands where Save was.
    EXPECT_EQ(editor->navigationItem().rightBarButtonItem(), editor->spinnerBarItem());
    EXPECT_TRUE(editor->spinner()->isAnimating());
    const QJsonObject retried = waitForSave(2);
    EXPECT_EQ(retried.value("displayName"), "First");
    // The retry resends the failed body byte for byte, and each send posts its own update event,
    // two in all.
    EXPECT_EQ(saves()[0].body, saves()[1].body);
    EXPECT_EQ(events.names.count(EVENT_edit_profile_updated), 2);
    page.world.server.releaseHeldResponses();
    // Releasing the held success pops the editor.
    ASSERT_TRUE(test::runUntil([&] { return page.navigation->topViewController() != editor; }));
}

// The list is titled "My Tribes" and works on the same model as the editor. Twink is ticked, Daddy
// ticked and Bear unticked, leaving Daddy, Otter and Twink; Back then shows them in list order and
// enables Save.
TEST_F(EditProfileTest, TheTribesListChangesTheRowInListOrderAndEnablesSave) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    tapRow(*editor, form.editTribesView());
    const auto list =
        std::dynamic_pointer_cast<SelectableOptionsViewController>(page.navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "My Tribes");
    EXPECT_EQ(list->selectableOptions(), editor->selectableTribes());
    // Twink, then Daddy, then Bear off.
    for (int row : {11, 2, 0}) {
        // Each row is scrolled to the centre, without animation, before it is tapped, so the cell
        // is on screen for the tap.
        list->tableView()->scrollToRow(ui::IndexPath{0, row},
                                       ui::CollectionView::ScrollPosition::CenteredVertically, false);
        page.settle();
        test::tap(list->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        page.settle();
    }
    test::tap(test::findView(page.window.get(), QStringLiteral("BackButton")));
    page.settle();
    ASSERT_EQ(page.navigation->topViewController(), editor);
    EXPECT_EQ(form.editTribesView()->text(), "Daddy, Otter, Twink");
    EXPECT_TRUE(saveEnabled(*editor));
}

TEST_F(EditProfileNarrowTest, PickerRowsOpenAndCloseByTapsAndAFocusedRowStaysAboveTheKeyboard) {
    // 320 comes from the narrow base.
    ASSERT_EQ(page.window->width(), 320);
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    ProfileAttributePicker* height = form.editHeightView();
    ProfileAttributePicker* weight = form.editWeightView();
    // Opening height grows the row by more than 100 beyond its attribute view and counts as a
    // change. Opening weight closes height, and a second tap on weight closes it.
    tapRow(*editor, height);
    EXPECT_TRUE(height->isPickerOpen());
    EXPECT_GT(height->frame().height(), height->attributeView()->frame().height() + 100);
    EXPECT_TRUE(saveEnabled(*editor));
    test::saveScreenshot(page.window.get(), "EditProfile-picker-open-320");
    tapRow(*editor, weight);
    EXPECT_FALSE(height->isPickerOpen());
    EXPECT_TRUE(weight->isPickerOpen());
    tapRow(*editor, weight);
    EXPECT_FALSE(weight->isPickerOpen());

    // The about-me row focused with the emulated keyboard: the open picker closes, the inset is the
    // keyboard's overlap and the row with 10 pt below it shows.
    tapRow(*editor, height);
    ASSERT_TRUE(height->isPickerOpen());
    ASSERT_TRUE(test::showKeyboard(form.editAboutMeView()));
    page.settle();
    EXPECT_FALSE(height->isPickerOpen());
    ui::ScrollView* scroll = editor->scrollView();
    // The keyboard's frame is converted into the editor's view; the scroll's bottom inset must
    // equal the view's height minus the keyboard's top there.
    const QRectF keyboard = editor->view()->convertRectFrom(page.window->keyboard().frame(), nullptr);
    EXPECT_NEAR(scroll->contentInset().bottom, editor->view()->bounds().height() - keyboard.top(), 0.5);
    const QRectF row = form.editAboutMeView()->frame();
    // The visible bottom is the scroll's top plus its height minus the inset. The row plus 10 must
    // fit above it, with the row's top not scrolled past.
    const double visibleBottom =
        scroll->bounds().top() + scroll->bounds().height() - scroll->contentInset().bottom;
    EXPECT_GE(visibleBottom + 0.5, row.bottom() + 10);
    EXPECT_LE(scroll->bounds().top(), row.top());
    test::typeText("Two");
    test::pressKey(Qt::Key_Return);
    test::typeText("lines");
    page.settle();
    test::saveScreenshot(page.window.get(), "EditProfile-keyboard-about-me-320");
}

// Wherever the member types, the caret stands above the keyboard and its Done bar: a handle low on
// the form, the next field reached with the keyboard kept up, a growing about-me.
TEST_F(EditProfileNarrowTest, TheCaretStaysAboveTheKeyboardWhereverTheMemberTypes) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    EditProfileView& form = *editor->editProfileView();
    // Before the next frame at the latest.
    const auto caretBottomAboveKeyboard = [&](LabelledTextView* row) {
        ui::TextView* text = row->textView();
        EXPECT_TRUE(page.window->keyboard().isVisible());
        EXPECT_TRUE(test::runUntil(
            [&] {
                const QRectF caret = text->caretRect();
                const double bottom = text->mapTo(page.window.get(), caret.bottomLeft().toPoint()).y();
                return bottom <= page.window->keyboard().frame().top() + 0.5 &&
                       text->mapTo(page.window.get(), caret.topLeft().toPoint()).y() >=
                           ui::Window::StatusBarHeight;
            },
            10000))
            << row->label().toStdString();
    };
    // Two handle rows low on the form.
    for (LabelledTextView* row :
         std::initializer_list<LabelledTextView*>{form.editInstagramView(), form.editFacebookView()}) {
        ASSERT_TRUE(test::showKeyboard(row));
        page.settle();
        test::typeText("handle");
        page.settle();
        caretBottomAboveKeyboard(row);
    }
    // The keys brought from the name to the last handle: the keyboard stays up, the field comes up.
    ASSERT_TRUE(test::showKeyboard(form.editNameView()));
    page.settle();
    // Scrolls back to the top, then moves focus to the last handle by backtab, as the keys would,
    // with the keyboard still up; the editor must bring the field up again by itself.
    editor->scrollView()->setContentOffset(QPointF(0, 0), false);
    page.window->focusControl(form.editFacebookView()->textView(), Qt::BacktabFocusReason);
    page.settle();
    ASSERT_TRUE(form.editFacebookView()->textView()->isFirstResponder());
    caretBottomAboveKeyboard(form.editFacebookView());
    test::saveScreenshot(page.window.get(), "EditProfile-keyboard-handle-320");

    ASSERT_TRUE(test::showKeyboard(form.editAboutMeView()));
    page.settle();
    // Fourteen lines grow about-me past the room above the keyboard, and the caret is checked
    // after each one.
    for (int line = 1; line <= 14; ++line) {
        test::typeText(QStringLiteral("Line %1").arg(line));
        test::pressKey(Qt::Key_Return);
        page.settle();
        caretBottomAboveKeyboard(form.editAboutMeView());
    }
    test::saveScreenshot(page.window.get(), "EditProfile-keyboard-about-me-grown-320");
}

// Opening the looking-for list pushes it over the editor, and popping it leaves the editor with
// still no banner. Only popping the editor allows the banner again.
TEST_F(EditProfileTest, NoBannerAdWhileTheEditorIsOnTheStack) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(page.doubles.adController->allowBannerAd())
        << page.doubles.adController->log.join(", ").toStdString();
    tapRow(*editor, editor->editProfileView()->editLookingForView());
    page.navigation->popViewControllerAnimated(false);
    page.settle();
    EXPECT_FALSE(page.doubles.adController->allowBannerAd());
    page.navigation->popViewControllerAnimated(false);
    page.settle();
    EXPECT_TRUE(page.doubles.adController->allowBannerAd());
}

// A second request to show the editor for the same member leaves the stack as it was.
TEST_F(EditProfileTest, TheRouterShowsOneEditorAndAnnouncesASaveBeforePoppingIt) {
    const auto editor = open();
    ASSERT_TRUE(editor);
    const auto stack = page.navigation->viewControllers();
    page.router->showEditProfileScreenForUser(own());
    page.settle();
    EXPECT_EQ(page.navigation->viewControllers(), stack);

    QStringList heard;
    std::vector<NotificationToken> tokens;
    for (const QString& name : {NearbyUserDidUpdateNotification, FullProfileDidUpdateNotification})
        tokens.push_back(
            page.world.notificationCenter->addObserver(name, nullptr, [&](const Notification& n) {
                // The sender is recorded so both the order and the router as object are checked.
                heard << n.name + (n.object == page.router.get() ? " from the router" : " from elsewhere");
            }));
    editor->editProfileView()->editNameView()->setText("Renamed");
    editor->enableSaveButton();
    tapSave();
    ASSERT_TRUE(test::runUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QStringList{"NearbyUserDidUpdateNotification from the router",
                                  "FullProfileDidUpdateNotification from the router"}));
    page.settle();
    // After the announcements, the editor is no longer on top.
    EXPECT_NE(page.navigation->topViewController(), editor);
}

// From the own profile, the edit button opens the editor. After Save the pager is on top again,
// and its screen shows the new name and about-me without a further load of profile 7.
TEST_F(EditProfileTest, TheOwnProfilesEditButtonOpensTheEditorAndShowsTheSavedProfile) {
    page.world.route("GET /v3/profiles/7", profileAnswer(ownProfileJSON()));
    page.router->showProfileScreenForUser(own(), nullptr, std::nullopt);
    page.settle();
    const auto pager =
        std::dynamic_pointer_cast<ProfilePageViewController>(page.navigation->topViewController());
    ASSERT_TRUE(pager);
    const auto screen =
        std::dynamic_pointer_cast<MyProfileViewController>(pager->currentProfileViewControllerContainer());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        test::runUntil([&] { return screen->profileViewController()->extendedProfile() != nullptr; }));
    test::tap(screen->profileView()->editProfileButton());
    page.settle();
    const auto editor =
        std::dynamic_pointer_cast<EditProfileViewController>(page.navigation->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(test::runUntil([&] { return editor->fullProfile() != nullptr; }));
    // Loads so far, so any fetch after the save would show in the final count.
    const qsizetype fetched = profileRequests();
    editor->editProfileView()->editAboutMeView()->setText("Saved words.");
    editor->editProfileView()->editNameView()->setText("Saved Name");
    editor->enableSaveButton();
    tapSave();
    ASSERT_TRUE(test::runUntil([&] { return page.navigation->topViewController() == pager; }));
    page.settle();
    EXPECT_EQ(screen->nearbyUser()->displayName(), "Saved Name");
    EXPECT_EQ(screen->profileViewController()->extendedProfile()->aboutMe(), "Saved words.");
    EXPECT_EQ(profileRequests(), fetched);
}

// The member saves and goes back before the service answers: the answer pops nothing more, the
// member stays on the own profile, and that profile shows the saved change.
TEST_F(EditProfileTest, ASaveAnsweredAfterBackLeavesTheMemberOnTheOwnProfileShowingTheChange) {
    page.world.route("PUT /v3/me/profile", ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    page.router->showProfileScreenForUser(own(), nullptr, std::nullopt);
    page.settle();
    const auto pager =
        std::dynamic_pointer_cast<ProfilePageViewController>(page.navigation->topViewController());
    ASSERT_TRUE(pager);
    const auto screen =
        std::dynamic_pointer_cast<MyProfileViewController>(pager->currentProfileViewControllerContainer());
    ASSERT_TRUE(screen);
    const auto editor = open();
    ASSERT_TRUE(editor);
    editor->editProfileView()->editNameView()->setText("Saved Name");
    editor->enableSaveButton();
    // Nothing here waits for the requests in flight: the save's is held.
    const auto settleScreens = [&] {
        test::drainAnimations();
        test::drainMainQueue();
        page.window->layoutIfNeeded();
    };
    settleScreens();
    test::tap(test::findView(page.window.get(), QStringLiteral("SaveButton")));
    // Save's answer is held, and Back is tapped while it is pending.
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
    test::tap(test::findView(page.window.get(), QStringLiteral("BackButton")));
    settleScreens();
    ASSERT_EQ(page.navigation->topViewController(), pager);
    // The stack on the own profile, which the late answer must leave as it is.
    const auto stack = page.navigation->viewControllers();

    page.world.server.releaseHeldResponses();
    // The late answer still reaches the own profile screen, which shows the saved name.
    ASSERT_TRUE(test::runUntil([&] { return screen->nearbyUser()->displayName() == "Saved Name"; }));
    page.world.settle();
    page.settle();
    EXPECT_EQ(page.navigation->viewControllers(), stack);
}

// Save, Back, and another member signs in before the answer: a saved profile is not announced to
// the next member's screens and store, and a failure shows no banner, whose Retry would send the
// first member's profile under the next member's tokens.
struct LateSaveCase {
    const char* name;
    int status;
};

// Runs once with a 200 answer and once with a 500 answer.
class EditProfileLateSaveTest : public EditProfileTest, public testing::WithParamInterface<LateSaveCase> {};

TEST_P(EditProfileLateSaveTest, ASaveAnsweredAfterAnotherMemberSignedInReachesNobody) {
    page.world.route("PUT /v3/me/profile",
                     ScriptedResponse::held(ScriptedResponse::json(GetParam().status, "{}")));
    const auto editor = open();
    ASSERT_TRUE(editor);
    editor->editProfileView()->editNameView()->setText("Saved Name");
    editor->enableSaveButton();
    tapSave();
    ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
    // Not the world's settling, which would wait for the held answer.
    const auto settleScreens = [] {
        test::drainMainQueue();
        test::drainAnimations();
        test::drainMainQueue();
    };
    test::tap(test::findView(page.window.get(), QStringLiteral("BackButton")));
    settleScreens();
    // The sign-in happens while the save is held, as the count check after it confirms.
    page.world.signInAnotherMember("8", LoginCredentials("bob@example.com", "pw"),
                                   SessionCredentials("token-8", "xmpp-8"));
    settleScreens();
    ASSERT_EQ(page.world.server.heldResponseCount(), 1);
    // Banner texts so far are cleared, so only what the late answer might show is checked.
    messages->texts.clear();

    QStringList heard;
    std::vector<NotificationToken> tokens;
    for (const QString& name : {NearbyUserDidUpdateNotification, FullProfileDidUpdateNotification})
        tokens.push_back(page.world.notificationCenter->addObserver(
            name, nullptr, [&](const Notification& n) { heard << n.name; }));
    page.world.server.releaseHeldResponses();
    page.settle();
    EXPECT_EQ(page.world.server.heldResponseCount(), 0);
    EXPECT_TRUE(heard.isEmpty()) << heard.join(", ").toStdString();
    EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(", ").toStdString();
}

// The third argument names each instance after its case, Saved or Failed.
INSTANTIATE_TEST_SUITE_P(Answers, EditProfileLateSaveTest,
                         testing::Values(LateSaveCase{"Saved", 200}, LateSaveCase{"Failed", 500}),
                         [](const auto& info) { return std::string(info.param.name); });

// The save failed and the member left the editor: the banner's Retry still sends the same update,
// and its answer is announced with the member left where they are.
TEST_F(EditProfileTest, ARetryAfterTheEditorWentSendsTheSameUpdateAndAnnouncesIt) {
    page.world.route("PUT /v3/me/profile", std::vector<ScriptedResponse>{ScriptedResponse::json(500, "{}"),
                                                                         ScriptedResponse::json(200, "{}")});
    auto editor = open();
    ASSERT_TRUE(editor);
    editor->editProfileView()->editNameView()->setText("Retried Name");
    editor->enableSaveButton();
    tapSave();
    ASSERT_TRUE(test::runUntil([&] { return !messages->texts.isEmpty(); }));
    ASSERT_EQ(messages->styles, std::vector<qint64>{StatusMessageStyleRetry});
    test::tap(test::findView(page.window.get(), QStringLiteral("BackButton")));
    page.settle();
    // The test's last reference is dropped and the wait lasts until the weak pointer expires, so
    // the retry runs with the editor gone.
    const std::weak_ptr<EditProfileViewController> left = editor;
    editor.reset();
    ASSERT_TRUE(test::runUntil([&] { return left.expired(); }));
    const auto stack = page.navigation->viewControllers();

    QStringList heard;
    std::vector<NotificationToken> tokens;
    tokens.push_back(page.world.notificationCenter->addObserver(
        FullProfileDidUpdateNotification, nullptr, [&](const Notification& n) {
            // The notification's userInfo carries the saved profile, and its display name is the
            // one that was sent.
            if (const auto profile =
                    n.userInfo.value(FullProfileInfoKey).value<std::shared_ptr<FullProfile>>())
                heard << profile->nearbyUser()->displayName();
        }));
    messages->actions.front()();
    const QJsonObject retried = waitForSave(2);
    ASSERT_EQ(saves().size(), 2);
    EXPECT_EQ(retried.value("displayName"), "Retried Name");
    EXPECT_EQ(saves()[0].body, saves()[1].body);
    ASSERT_TRUE(test::runUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{"Retried Name"});
    page.settle();
    // The stack does not change, and the one banner stays the only message: the successful retry
    // adds none.
    EXPECT_EQ(page.navigation->viewControllers(), stack);
    EXPECT_EQ(messages->texts.size(), 1);
}

// Only a service double can give a profile without its attributes; Save still sends the form.
class ProfileServiceWithoutAttributes : public ProfileService {
public:
    using ProfileService::ProfileService;
    // Loads as usual, then returns a profile with the same nearby user and null attributes.
    Promise<std::shared_ptr<FullProfile>> fullProfileForID(const QString& profileID) override {
        return ProfileService::fullProfileForID(profileID).then(
            [](const std::shared_ptr<FullProfile>& profile) {
                return std::make_shared<FullProfile>(profile->nearbyUser(), nullptr);
            });
    }
};

// The settings' distance switch and the editor's save each send the whole profile. Made one after
// the other or at once, neither may undo the other: the service ends with the editor's name and the
// switch's distance setting. The service here applies each save as it arrives and answers a read
// with the profile as it is at that moment.
TEST_F(EditProfileTest, AnEditorSaveAndADistanceChangeNeverUndoEachOther) {
    struct Case {
        const char* name;
        bool switchFirst;     // the switch's save answered before the editor's Save
        bool holdSwitchRead;  // the switch's read of the profile answers late, after the editor's Save
    };
    for (const Case& c : {Case{"switch saved, then the editor", true, false},
                          Case{"the editor saves while the switch reads", false, true}}) {
        SCOPED_TRACE(c.name);
        // Shared by both handlers through the pointer, so a read that comes after a save sees that
        // save.
        auto service = std::make_shared<QJsonObject>(ownProfileJSON());
        auto holdNextRead = std::make_shared<bool>(false);
        page.world.route("GET /v3/profiles/7", [service, holdNextRead](const test::RecordedRequest&) {
            const ScriptedResponse answer = profileAnswer(*service);
            // std::exchange resets the flag as it reads it, so only the first read after a flip is
            // held.
            return std::exchange(*holdNextRead, false) ? ScriptedResponse::held(answer) : answer;
        });
        page.world.route("PUT /v3/me/profile", [service](const test::RecordedRequest& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            // Each key of the body replaces the stored one, so the last save to arrive wins for
            // every key it sends.
            for (auto member = body.begin(); member != body.end(); ++member)
                service->insert(member.key(), *member);
            return ScriptedResponse::json(200, "{}");
        });
        const auto editor = open();
        ASSERT_TRUE(editor);
        const auto settings = page.world.injector.get<SettingsViewController>();
        settings->view();
        page.world.settle();
        // Saves made so far are left out; each case expects exactly two more.
        const qsizetype savesBefore = saves().size();
        const auto flip = [&] {
            *holdNextRead = c.holdSwitchRead;
            settings->showDistanceSwitch()->setOn(false, false);
            // The switch is set without animation, then its tap handler is called directly.
            settings->showDistanceTapped(*settings->showDistanceSwitch());
        };
        // Not the world's settling, which would wait for a held answer.
        const auto saveForm = [&] {
            editor->editProfileView()->editNameView()->setText("Saved Name");
            editor->enableSaveButton();
            test::drainAnimations();
            test::drainMainQueue();
            page.window->layoutIfNeeded();
            test::tap(test::findView(page.window.get(), QStringLiteral("SaveButton")));
            test::drainMainQueue();
        };
        if (c.switchFirst) {
            flip();
            // The editor saves only once the switch is enabled again.
            ASSERT_TRUE(test::runUntil([&] { return settings->showDistanceSwitch()->isEnabled(); }));
            saveForm();
        } else {
            flip();
            // With the switch's read held, the editor's save lands between that read and the
            // switch's own save.
            ASSERT_TRUE(test::runUntil([&] { return page.world.server.heldResponseCount() == 1; }));
            saveForm();
            page.world.server.releaseHeldResponses();
        }
        ASSERT_TRUE(test::runUntil([&] { return saves().size() == savesBefore + 2; }));
        page.world.settle();
        page.settle();
        // Both changes survive: the name from the editor and showDistance 0 from the switch.
        EXPECT_EQ(service->value("displayName"), "Saved Name");
        EXPECT_EQ(service->value("showDistance").toInt(), 0);
        EXPECT_TRUE(messages->texts.isEmpty()) << messages->texts.join(", ").toStdString();
        // Back to the root, so the next case opens a fresh editor.
        page.navigation->popToRootViewControllerAnimated(false);
        page.settle();
    }
}

// With no attributes the save still sends the name, empty tribes and looking-for arrays, and the
// editor is then popped.
TEST_F(EditProfileTest, AProfileWithoutAttributesSavesTheFormWithoutListOptions) {
    Injector& injector = page.world.injector;
    // The double is bound before open(), with the same endpoint, throttler and mapper taken from
    // the injector.
    injector.bindInstance<ProfileService>(std::make_shared<ProfileServiceWithoutAttributes>(
        injector.get<AuthenticatedTovrinEndpoint>(), injector.get<TovrinWebAPIThrottler>(),
        injector.get<NearbyUserJSONMapper>()));
    const auto editor = open();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->fullProfile()->extendedProfileAttributes());
    editor->editProfileView()->editNameView()->setText("Bare");
    editor->enableSaveButton();
    tapSave();
    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("displayName"), "Bare");
    EXPECT_EQ(body.value("tovrinTribes"), QJsonArray());
    EXPECT_EQ(body.value("lookingFor"), QJsonArray());
    ASSERT_TRUE(test::runUntil([&] { return page.navigation->topViewController() != editor; }));
}

}  // namespace
}  // namespace tovrin
