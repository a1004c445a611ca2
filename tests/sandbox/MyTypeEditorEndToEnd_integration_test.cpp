// The My Type editor driven with taps against the sandbox: what the member picks is what the grid's
// requests then find, and the option lists are the service's.

#include <QJsonArray>
#include <QSet>

#include "Cascade/Filter/FilterManager.h"
#include "Cascade/Filter/Screens/EditMyTypeViewController.h"
#include "Cascade/NearbyUserService.h"
#include "Categories/UI/ViewController+ModalActivityView.h"
#include "fixtures/filter/EditMyTypePresenter.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/views/Window.h"
#include "sandbox/SandboxTestSupport.h"
#include "sandbox/service/ServiceContext.h"
#include "sandbox/world/World.h"
#include "support/UITestSupport.h"

namespace tovrin {
namespace {

using test::sandboxPatience;

// The service's body types: the seeded members' codes under names and in an order of its own.
const std::vector<std::pair<int, QString>> serviceBodyTypes{{5, "Lean"}, {1, "Fit"},    {2, "Medium"},
                                                            {3, "Big"},  {4, "Strong"}, {6, "Solid"}};

class MyTypeEditorEndToEndTest : public test::SandboxTest {
protected:
    // The lists are switched before the client's launch, which fetches them once.
    void launch() override {
        QJsonArray bodyTypes;
        for (const auto& [code, name] : serviceBodyTypes)
            bodyTypes.append(QJsonObject{{"fieldId", code}, {"name", name}});
        ASSERT_EQ(admin("POST", "/admin/managed-fields",
                        QJsonObject{{"fields", QJsonObject{{"bodyType", bodyTypes}}}})
                      .first,
                  200);
        world->injector.bindInstance(world->notificationCenter);
        world->launchSignedIn();
        world->settle();
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        test::SandboxTest::TearDown();
    }

    void openEditor() {
        window = std::make_unique<ui::Window>(world->application, world->notificationCenter);
        window->setRootViewController(host);
        window->show();
        editor = world->injector.get<EditMyTypeViewController>();
        host->present(editor);
        settle();
        // The overlay covers the rows until the saved filter has been read.
        ASSERT_TRUE(test::runUntil(
            [&] {
                const std::any* overlay = editor->associatedObject(MODALACTIVITYVIEWKEY);
                return !overlay || !overlay->has_value();
            },
            sandboxPatience));
        settle();
    }
    void settle() {
        test::drainMainQueue();
        test::drainAnimations();
        test::drainMainQueue();
        if (editor) editor->view()->layoutIfNeeded();
    }
    void tapBody(FilterCell* cell) {
        test::tap(cell->tappableView(), QPointF(cell->width() - 30, cell->height() / 2));
        settle();
    }
    // Taps the row `offset` rows below the one the wheel rests on (three show either side).
    void turn(int component, int offset) {
        window->layoutIfNeeded();
        auto* picker = window->findChild<RangePickerView*>("rangePicker");
        ASSERT_NE(picker, nullptr);
        picker->layoutIfNeeded();
        auto* wheel = test::find<ui::ScrollView>(picker, QStringLiteral("PickerComponent%1").arg(component));
        ASSERT_NE(wheel, nullptr);
        test::tap(wheel, QPointF(40, wheel->height() / 2 + offset * 32));
        settle();
    }
    void tapListRow(MultiSelectViewController& list, int row) {
        list.view()->layoutIfNeeded();
        auto* cell = list.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr) << row;
        test::tap(cell);
        settle();
    }

    // Every page of the grid at the sandbox's position with the filter, through the client's service.
    QSet<QString> grid(const std::shared_ptr<const Filter>& filter) {
        const auto service = world->injector.get<NearbyUserService>();
        const Location here{options().defaultPosition, 10, Date::now()};
        QSet<QString> found;
        for (quint32 page = 0; page < quint32(options().maxCascadePages); ++page) {
            auto answer = service->usersNearLocation(here, filter, false, false, page);
            EXPECT_TRUE(test::waitFor(answer, sandboxPatience));
            if (!answer.isFulfilled()) break;
            const NearbyUsersWithExpirationDate result = *answer.value();
            if (result.nearbyUsers().empty()) break;
            for (const auto& user : result.nearbyUsers()) found.insert(user->profileID());
        }
        return found;
    }

    sandbox::World& sandboxWorld() const { return *sandbox->context()->world; }

    std::unique_ptr<ui::Window> window;
    std::shared_ptr<test::EditMyTypePresenter> host = std::make_shared<test::EditMyTypePresenter>();
    std::shared_ptr<EditMyTypeViewController> editor;
    ui::ImmediateAnimations immediate;
};

TEST_F(MyTypeEditorEndToEndTest, AgeAndBodyTypesPickedWithTapsFindOnlyTheMatchingMembers) {
    const QString demoID = world->session()->profileID().value_or(QString());
    ASSERT_FALSE(demoID.isEmpty());
    const Date now = Date::now();
    // A body type some members of 25 and over have; some of that age have none.
    std::optional<int> chosenCode;
    bool someWithout = false;
    for (const auto& [id, member] : sandboxWorld().members()) {
        if (id == demoID || member.isBanned || member.age(now) < 25) continue;
        if (member.bodyType && !chosenCode) chosenCode = member.bodyType;
        someWithout = someWithout || !member.bodyType;
    }
    ASSERT_TRUE(chosenCode);
    ASSERT_TRUE(someWithout);
    QSet<QString> expected;
    for (const auto& [id, member] : sandboxWorld().members()) {
        if (id != demoID && !member.isBanned && member.age(now) >= 25 &&
            (!member.bodyType || member.bodyType == chosenCode))
            expected.insert(id);
    }

    openEditor();
    // Age: the minimum wheel from "No Minimum" eight rows down to 25.
    tapBody(editor->ageRangeCell());
    turn(0, 3);
    turn(0, 3);
    turn(0, 2);
    EXPECT_EQ(editor->ageRangeCell()->filterValue(), "25 yrs and over");

    // Body types: the service's list, then "Not Specified".
    tapBody(editor->bodyTypesCell());
    auto navigation = editor->navigationController();
    auto list = std::dynamic_pointer_cast<MultiSelectViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    QStringList shown;
    for (const auto& [code, name] : serviceBodyTypes) shown << name;
    shown << "Not Specified";
    EXPECT_EQ(list->items(), shown);
    const auto chosen = std::find_if(serviceBodyTypes.begin(), serviceBodyTypes.end(),
                                     [&](const auto& option) { return option.first == *chosenCode; });
    ASSERT_NE(chosen, serviceBodyTypes.end());
    tapListRow(*list, int(chosen - serviceBodyTypes.begin()));
    tapListRow(*list, int(serviceBodyTypes.size()));
    test::saveScreenshot(window.get(), QStringLiteral("MyTypeEditor-sandbox-body-types"));
    test::tap(test::find<ui::Button>(navigation->navigationBar(), QStringLiteral("Back")));
    settle();
    EXPECT_EQ(editor->bodyTypesCell()->filterValue(), chosen->second + ", Not Specified");
    test::saveScreenshot(window.get(), QStringLiteral("MyTypeEditor-sandbox-rows"));

    test::tap(window->findChild<ui::View*>("Done"));
    settle();
    ASSERT_TRUE(host->savedFilter);
    EXPECT_EQ(host->savedFilter->age(), MinMaxFilterOption(true, 25, std::nullopt));
    EXPECT_EQ(host->savedFilter->bodyTypes(), OptionsFilterOption(true, {qint64(*chosenCode), -1}));
    // The member's own store holds it: a grid screen would read this one.
    const auto stored = world->injector.get<FilterManager>()->retrieveFilter();
    ASSERT_TRUE(test::waitFor(stored, sandboxPatience));
    ASSERT_TRUE(*stored.value());
    EXPECT_EQ(**stored.value(), *host->savedFilter);

    const QSet<QString> found = grid(*stored.value());
    EXPECT_EQ(found, expected);
    EXPECT_LT(found.size(), grid(nullptr).size()) << "the filter left members out";
}

}  // namespace
}  // namespace tovrin
