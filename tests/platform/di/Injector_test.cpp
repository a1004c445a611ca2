/*
 * Tests a dependency container that keys bindings by type, or by type plus a string name, and
 * binds instances, classes and factories under three scopes: per request, singleton and per
 * member. A get resolves a key through its binding, or builds an unbound class through its static
 * create. Objects the container builds, but not instances handed to it, are given the container
 * through setInjector. Per-member objects last until endMemberScope, which drops them in the order
 * they were made. A missing binding, a wrong type or a cycle stops the process with a message.
 */
#include "platform/di/Injector.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// Clock is abstract, so it can only come from a binding. The death test shows that a bare get of
// Clock fails with "cannot build".
class Clock {
public:
    virtual ~Clock() = default;
    virtual int now() const = 0;
};

class FixedClock : public Clock {
public:
    int now() const override { return 7; }
};

struct Plain {
    int value = 1;
};

// The container calls setInjector on objects it builds, but not on instances bound to it.
struct Aware {
    Injector* injector = nullptr;
    void setInjector(Injector* container) { injector = container; }
};

// Declares its container initializer: a clock and a string-keyed name, in that order.
struct Declared {
    std::shared_ptr<Clock> clock;
    QString name;
    // Declared has no binding, so the container builds it through this create. The clock is
    // resolved first, then the string named "Name".
    static std::shared_ptr<Declared> create(Injector& injector) {
        auto object = std::make_shared<Declared>();
        object->clock = injector.get<Clock>();
        object->name = *injector.get<QString>("Name");
        return object;
    }
};

// These keys live at namespace scope because Five's Dependencies names them as template arguments.
const QString GreetingKey = QStringLiteral("Greeting");
const QString NumberKey = QStringLiteral("Number");

struct Counter {
    int count = 0;
};

// Names its five keys once; the container resolves them in this order.
struct Five {
    using Dependencies =
        Inject<Clock, Plain, Named<QString, GreetingKey>, Provider<Counter>, Value<Named<int, NumberKey>>>;
    // The parameters follow Dependencies in order. A Provider arrives as a function that resolves
    // on each call, and a Value arrives as the plain int rather than a pointer.
    Five(std::shared_ptr<Clock> clock, std::shared_ptr<Plain> plain, std::shared_ptr<QString> greeting,
         std::function<std::shared_ptr<Counter>()> counter, int number)
        : clock(std::move(clock)),
          plain(std::move(plain)),
          greeting(std::move(greeting)),
          counter(std::move(counter)),
          number(number) {}
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Plain> plain;
    std::shared_ptr<QString> greeting;
    std::function<std::shared_ptr<Counter>()> counter;
    int number;
};

TEST(Injector, AnInstanceIsTheSameObjectAtEveryRequest) {
    Injector injector;
    auto plain = std::make_shared<Plain>();
    injector.bindInstance(plain);
    injector.bindInstance("Shared", plain);
    EXPECT_EQ(injector.get<Plain>(), plain);
    EXPECT_EQ(injector.get<Plain>("Shared"), plain);
}

TEST(Injector, AnInterfaceBoundToAClassResolvesAsTheClass) {
    Injector injector;
    injector.bindClass<Clock, FixedClock>();
    auto first = injector.get<Clock>();
    EXPECT_EQ(first->now(), 7);
    // A class binding defaults to per request, so two requests give two objects.
    EXPECT_NE(first, injector.get<Clock>());
    // A singleton class makes the interface yield the singleton too.
    injector.bind<FixedClock>(Scope::Singleton);
    // Clock's binding resolves through FixedClock's own key, so making FixedClock a singleton
    // makes Clock yield that one object too.
    EXPECT_EQ(injector.get<Clock>(), injector.get<Clock>());
    EXPECT_EQ(injector.get<Clock>(), std::static_pointer_cast<Clock>(injector.get<FixedClock>()));
}

TEST(Injector, AFactoryRunsAtEveryRequestWithItsArguments) {
    Injector injector;
    int runs = 0;
    injector.bindFactory<QString>("Greeting", [&](Injector&, const Arguments& arguments) {
        ++runs;
        return std::make_shared<QString>("hello " + arguments.value(0).toString());
    });
    EXPECT_EQ(*injector.get<QString>("Greeting", {"chat.example.com"}), "hello chat.example.com");
    // With no arguments, value(0) is empty, which gives "hello " with its trailing space.
    EXPECT_EQ(*injector.get<QString>("Greeting"), "hello ");
    EXPECT_EQ(runs, 2);
}

TEST(Injector, ASingletonKeepsTheFirstObjectForTheContainersLife) {
    Injector injector;
    int runs = 0;
    injector.bindFactory<Plain>(
        "Counted",
        [&](Injector&, const Arguments&) {
            ++runs;
            return std::make_shared<Plain>();
        },
        Scope::Singleton);
    EXPECT_EQ(injector.get<Plain>("Counted"), injector.get<Plain>("Counted"));
    EXPECT_EQ(runs, 1);
    // Rebinding forgets the kept object.
    injector.bindInstance("Counted", std::make_shared<Plain>(Plain{5}));
    // The new instance binding replaces the singleton that was kept.
    EXPECT_EQ(injector.get<Plain>("Counted")->value, 5);
}

TEST(Injector, AnUnboundClassIsBuiltNewThroughItsInitializer) {
    Injector injector;
    injector.bindClass<Clock, FixedClock>();
    injector.bindInstance("Name", std::make_shared<QString>("declared"));
    auto first = injector.get<Declared>();
    EXPECT_EQ(first->clock->now(), 7);
    EXPECT_EQ(first->name, "declared");
    EXPECT_NE(first, injector.get<Declared>());
    // Plain has neither create nor Dependencies, yet it is still built, and each request gets a
    // new object.
    EXPECT_NE(injector.get<Plain>(), injector.get<Plain>());
}

TEST(Injector, AClassIsBoundInOneLineAndBuiltFromItsKeysInTheirOrder) {
    Injector injector;
    std::vector<QString> resolved;
    // Wraps an object in a factory that records its name each time it is resolved, so resolved
    // shows the order the container asks for keys.
    auto journaled = [&resolved]<class T>(const QString& name, std::shared_ptr<T> object) {
        return [&resolved, name, object](Injector&, const Arguments&) {
            resolved.push_back(name);
            return object;
        };
    };
    injector.bindFactory<Clock>(journaled("clock", std::shared_ptr<Clock>(std::make_shared<FixedClock>())));
    injector.bindFactory<Plain>(journaled("plain", std::make_shared<Plain>(Plain{3})));
    injector.bindFactory<QString>(GreetingKey, journaled("greeting", std::make_shared<QString>("hello")));
    injector.bindFactory<Counter>(journaled("counter", std::make_shared<Counter>()), Scope::Singleton);
    injector.bindFactory<int>(NumberKey, journaled("number", std::make_shared<int>(9)));

    injector.bind<Five>();
    auto five = injector.get<Five>();

    // Counter is missing because a Provider does not resolve while Five is built. Number still
    // follows greeting in the declared order.
    EXPECT_EQ(resolved, (std::vector<QString>{"clock", "plain", "greeting", "number"}));
    EXPECT_EQ(five->clock->now(), 7);
    EXPECT_EQ(five->plain->value, 3);
    EXPECT_EQ(*five->greeting, "hello");
    EXPECT_EQ(five->number, 9);
    // The provider resolves at each call, not when the object is built.
    EXPECT_EQ(five->counter(), injector.get<Counter>());
    EXPECT_EQ(resolved.back(), "counter");
    // bind<Five>() with no scope is per request, so each get builds a new Five.
    EXPECT_NE(injector.get<Five>(), five);
}

// Per member: nothing until the member's object is made, that object until the member's scope ends.
TEST(Injector, EachScopeKeepsItsObjectsAsLongAsItSays) {
    struct Case {
        const char* name;
        Scope scope;
        bool yieldsBeforeMade;
        bool requestsShareOne;
        bool yieldsTheMadeOne;
        bool yieldsAfterTheMemberScope;
    };
    // make always builds a new object. Only a per-member binding keeps it for later gets, and only
    // until endMemberScope.
    const Case cases[] = {
        {"per request", Scope::PerRequest, true, false, false, true},
        {"singleton", Scope::Singleton, true, true, false, true},
        {"per member", Scope::PerMember, false, true, true, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Injector injector;
        injector.bind<Plain>(testCase.scope);
        EXPECT_EQ(injector.get<Plain>() != nullptr, testCase.yieldsBeforeMade);

        const auto made = injector.make<Plain>();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(injector.get<Plain>() == made, testCase.yieldsTheMadeOne);
        EXPECT_EQ(injector.get<Plain>() == injector.get<Plain>(), testCase.requestsShareOne);

        injector.endMemberScope();
        EXPECT_EQ(injector.get<Plain>() != nullptr, testCase.yieldsAfterTheMemberScope);
        // After the member scope ends, make still builds a fresh object under every scope.
        EXPECT_NE(injector.make<Plain>(), made);
    }
}

TEST(Injector, MemberObjectsAreDroppedInTheOrderTheyWereMade) {
    Injector injector;
    std::vector<int> dropped;
    auto dropping = [&dropped](int number) {
        return [&dropped, number](Injector&, const Arguments&) {
            // The deleter records the value of each Plain as it is destroyed, which shows the drop
            // order.
            return std::shared_ptr<Plain>(new Plain{number}, [&dropped](Plain* plain) {
                dropped.push_back(plain->value);
                delete plain;
            });
        };
    };
    for (int number : {1, 2, 3}) {
        injector.bindFactory<Plain>(QString::number(number), dropping(number), Scope::PerMember);
    }
    // The objects are made in the order 3, 1, 2.
    for (const char* key : {"3", "1", "2"}) injector.make<Plain>(key);
    EXPECT_EQ(injector.get<Plain>("1")->value, 1);
    EXPECT_TRUE(dropped.empty());

    // Told of each key once its object went, so a caller can drop its own objects in between.
    injector.endMemberScope(
        [&dropped](const Key& key) { dropped.push_back(-key.description().remove('"').toInt()); });

    // Each object is dropped in making order, and its key is reported right after it goes. The
    // key's description carries the name in quotes, so "3" becomes 3 and is logged as -3.
    EXPECT_EQ(dropped, (std::vector<int>{3, -3, 1, -1, 2, -2}));
    EXPECT_EQ(injector.get<Plain>("1"), nullptr);
}

TEST(Injector, BuiltObjectsAreGivenTheContainer) {
    Injector injector;
    // Even an unbound Aware that the container builds on its own receives the container.
    EXPECT_EQ(injector.get<Aware>()->injector, &injector);
    injector.bindFactory<Aware>("Made",
                                [](Injector&, const Arguments&) { return std::make_shared<Aware>(); });
    EXPECT_EQ(injector.get<Aware>("Made")->injector, &injector);
    // An instance is the caller's object as it stands.
    injector.bindInstance("Given", std::make_shared<Aware>());
    // An instance is handed back as it was given, without the container.
    EXPECT_EQ(injector.get<Aware>("Given")->injector, nullptr);
}

TEST(Injector, APerMemberKeyMayYieldNothing) {
    Injector injector;
    std::shared_ptr<Plain> current;
    // A null from this factory is not kept as the singleton: the next request runs the factory
    // again and yields whatever it returns then.
    injector.bindFactory<Plain>([&](Injector&, const Arguments&) { return current; }, Scope::Singleton);
    EXPECT_EQ(injector.get<Plain>(), nullptr);
    current = std::make_shared<Plain>();
    EXPECT_EQ(injector.get<Plain>(), current);
}

TEST(InjectorDeathTest, MissingBindingsAndWrongTypesStopTheProcess) {
    Injector injector;
    EXPECT_DEATH(injector.get<Plain>("Unbound"), "no binding for \"Unbound\"");
    EXPECT_DEATH(injector.get<Clock>(), "cannot build");
    injector.bindInstance("Number", std::make_shared<int>(1));
    EXPECT_DEATH(injector.get<QString>("Number"), "another type");
}

struct Cyclic {
    // create asks for its own type, which the container reports as a cycle.
    static std::shared_ptr<Cyclic> create(Injector& injector) { return injector.get<Cyclic>(); }
};

TEST(InjectorDeathTest, ACycleStopsTheProcess) {
    Injector injector;
    EXPECT_DEATH(injector.get<Cyclic>(), "in a cycle");
}

TEST(InjectorDeathTest, AClassThatDeclaresItsKeysIsBuiltOnlyThroughABinding) {
    Injector injector;
    // Five declares Dependencies but has no bind<Five>() to give it a scope, so the get fails.
    EXPECT_DEATH(injector.get<Five>(), "has no binding to state its lifetime");
}

}  // namespace
}  // namespace tovrin
