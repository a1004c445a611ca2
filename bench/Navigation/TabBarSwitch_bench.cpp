// Baseline: a bare QStackedWidget under three tool buttons, switching between bare icon-mode lists of
// the same tiles and a bare list of the inbox's rows: the same drawing, raw Qt.
//
// The main screen's tab bar tapped round its tabs (Nearby to Favorites, Favorites to Inbox, Inbox to
// Nearby), each tap a press and a release on the window: the whole client (router, tab bar, the two
// grids and the inbox, their data sources, tiles, thumbnails and filter bars) signed in against the
// sandbox program's default world (300 members, the demo member's favourites and conversations) in a
// process of its own on the processors TOVRIN_BENCH_SANDBOX_CPUS names. Each tab is shown once
// untimed first (what the process does once: fonts, icons, its first pages). Each pass then enters
// the main screens afresh, as every sign-in does (untimed, until the grid's first page shows), and
// taps the tabs round twice: the first round shows the favourites and the inbox for the first time
// on that main screen, the second shows every tab again. Every tap is left a third of a second for
// what it started (the buttons' cross-dissolve, the grid's reload, the bar's backdrop) and its
// frames. Counters: the longest main-loop stall on the wall clock and on the main thread's CPU, the
// longest turn's parts (the thread's own CPU, its waits on other threads or the window system, its
// wait for a core), and
// the stalls over 50 ms a pass, for the whole run (no prefix), the first round (`first_`) and each
// tab shown (`favorites_`, `inbox_`, `nearby_`); ours also for the untimed taps that show the
// favourites and the inbox the first time in the process (`process_first_favorites_`,
// `process_first_inbox_`), as a member's first visit to each tab meets them. The baseline makes its
// window anew at each pass.
//
// Built a second time as `TabBarSwitchScreenReader` (support/ScreenReaderMain.cpp): both sides on an
// X server beside a screen reader's listener on the desktop's accessibility bus, as a member with a
// screen reader and every journey run the program; Qt's bridge then sends the bus what the switch
// shows, hides and changes.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "API/NearbyUser.h"
#include "AppModule.h"
#include "Authentication/Screens/LoginViewController.h"
#include "Authentication/UserSession.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeTileLayout.h"
#include "Cascade/Screens/CascadeViewController.h"
#include "Cascade/Screens/FavoritesCascadeDataSource.h"
#include "Cascade/Screens/FavoritesViewController.h"
#include "Categories/UI/NavigationController+Styles.h"
#include "Chat/ChatCenter.h"
#include "Inbox/Screens/InboxContainerViewController.h"
#include "Inbox/Screens/InboxTableViewController.h"
#include "Media/MediaService.h"
#include "Navigation/RootContainerViewController.h"
#include "Navigation/RootTabBarViewController.h"
#include "Navigation/Router.h"
#include "UserInterface/TextFieldWithError.h"
#include "fixtures/keychain/InMemoryKeychain.h"
#include "platform/di/Injector.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/TableView.h"
#include "platform/ui/views/Image.h"
#include "platform/ui/views/Window.h"
#include "sandbox/world/WorldSeed.h"
#include "support/BareList.h"
#include "support/MainLoopStalls.h"
#include "support/RunUntil.h"
#include "support/SandboxProgram.h"
#include "support/WindowTaps.h"

namespace tovrin {
namespace {

constexpr int Rounds = 6;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;
constexpr int TabBarHeight = 49;
constexpr int FilterBarHeight = 40;
constexpr double TileSpacing = 2;

using bench::runFor;
using bench::runUntil;
using bench::tapOn;

// The tabs in the order they are tapped round, each with its part's counters.
enum Tab { Favorites, Inbox, Nearby, TabCount };
const char* const partName[TabCount] = {"favorites_", "inbox_", "nearby_"};

// What one side shows on its tabs and how it is tapped.
class Side {
public:
    virtual ~Side() = default;
    // A fresh main screen on the Nearby tab, its first page shown: false when it did not come.
    virtual bool enter() = 0;
    virtual QWidget& window() = 0;
    virtual QWidget& button(Tab tab) = 0;
    virtual bool shows(Tab tab) = 0;
};

// Each pass enters a fresh main screen (untimed) and taps its tabs round twice: the first round
// shows the favourites and the inbox for the first time, the second shows each again. Each tap's
// stalls are recorded apart and reported for the whole run, the first round and each tab.
void tapRounds(benchmark::State& state, Side& side) {
    bench::StallRecorder taps[2][TabCount];
    bool shownAll = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (!side.enter()) {
            state.SkipWithError("the main screen did not show its first page");
            return;
        }
        state.ResumeTiming();
        for (auto& round : taps) {
            for (const Tab tab : {Favorites, Inbox, Nearby}) {
                round[tab].start();
                tapOn(side.window(), side.button(tab));
                round[tab].stop();
                shownAll = shownAll && side.shows(tab);
            }
        }
    }
    using Stalls = bench::StallRecorder;
    Stalls::reportTogether(state, {&taps[0][Favorites], &taps[0][Inbox], &taps[0][Nearby],
                                   &taps[1][Favorites], &taps[1][Inbox], &taps[1][Nearby]});
    Stalls::reportTogether(state, {&taps[0][Favorites], &taps[0][Inbox], &taps[0][Nearby]}, "first_");
    for (const Tab tab : {Favorites, Inbox, Nearby})
        Stalls::reportTogether(state, {&taps[0][tab], &taps[1][tab]}, partName[tab]);
    if (!shownAll) state.SkipWithError("a tap did not bring its tab to the front");
}

// The client signed in as the demo member against the sandbox's default world, on its main screen
// with every tab shown once.
class Rig : public Side {
public:
    Rig() : sandbox_({"--any-ports", "--moderation-delay", "-1"}) {
        AppModule().configure(injector_);
        injector_.bindInstance(std::make_shared<Bundle>(sandbox_.clientInfo()));
        injector_.bindInstance<Keychain>(std::make_shared<test::InMemoryKeychain>());
        UserSession::initializeSharedSessionWithInjector(injector_, injector_.get<NotificationCenter>())
            ->setupSessionResources();
        navigation_ = tvr_accountNavigationController();
        root_ = injector_.get<RootContainerViewController>();
        root_->setRootViewController(navigation_);
        window_.resize(ScreenWidth, ScreenHeight);
        window_.setRootViewController(root_);
        window_.show();
        router_ = injector_.get<Router>();
        router_->setupWithNavigationController(navigation_);
        router_->showInitialScreen();
        signedIn_ = signIn() && nearbyCame() && showEachTab();
    }

    ~Rig() override {
        tabs_.reset();
        if (const auto session = UserSession::sharedSession(); session && session->isSessionActive())
            session->logout();
        runFor(200);
        if (const auto center = injector_.get<ChatCenter>()) center->disconnect();
        root_->setRootViewController(nullptr);
        navigation_->setViewControllers({}, false);
        runFor(200);
        UserSession::clearSession();
        runFor(200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool signedIn() const { return signedIn_; }

    // The turns from the taps that showed the favourites and the inbox the first time in the process
    // until their first pages and thumbnails had come.
    void reportFirstShowings(benchmark::State& state) const {
        firstShowing_[Favorites].report(state, "process_first_favorites_");
        firstShowing_[Inbox].report(state, "process_first_inbox_");
    }

    // The router's way into the main screens, as at every sign-in: a fresh tab bar and tab screens.
    bool enter() override {
        bench::runSteps({[this] { router_->showCascadeScreen(); }});
        const bool came = nearbyCame();
        // The main screen before goes, as the program's own loop deletes what was let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return came;
    }

    QWidget& window() override { return window_; }
    QWidget& button(Tab tab) override {
        switch (tab) {
            case Favorites:
                return *tabs_->favoritesButton();
            case Inbox:
                return *tabs_->inboxButton();
            default:
                return *tabs_->cascadeButton();
        }
    }
    bool shows(Tab tab) override {
        const auto current = tabs_->currentViewController();
        switch (tab) {
            case Favorites:
                return current == tabs_->favoritesViewController();
            case Inbox:
                return current == tabs_->inboxContainerViewController();
            default:
                return current == tabs_->cascadeViewController();
        }
    }

    // What the grids and the inbox show, for the baseline to draw alike.
    struct Tile {
        QString name;
        QImage photo;
    };
    std::vector<Tile> nearbyTiles() const { return tilesOf(*nearby()->cascadeDataSource()); }
    std::vector<Tile> favoriteTiles() const { return tilesOf(*favorites()->favoritesCascadeDataSource()); }
    int inboxRows() const {
        const auto inbox =
            std::dynamic_pointer_cast<InboxContainerViewController>(tabs_->inboxContainerViewController());
        const auto table = inbox ? inbox->inboxTableViewController() : nullptr;
        return table && table->tableView() ? table->tableView()->numberOfRowsInSection(0) : 0;
    }

private:
    std::shared_ptr<CascadeViewController> nearby() const {
        return std::dynamic_pointer_cast<CascadeViewController>(tabs_->cascadeViewController());
    }
    std::shared_ptr<FavoritesViewController> favorites() const {
        return std::dynamic_pointer_cast<FavoritesViewController>(tabs_->favoritesViewController());
    }

    bool signIn() {
        if (!runUntil([&] { return loginScreen() != nullptr; })) return false;
        const auto login = loginScreen();
        login->emailTextField()->setText(sandbox::WorldSeed::demoEmail);
        login->passwordTextField()->setText(sandbox::WorldSeed::memberPassword);
        login->didShowIntentToLogin();
        return true;
    }

    // The main screen's grid with its first page, and a second for the thumbnails.
    bool nearbyCame() {
        const bool came = runUntil([&] {
            tabs_ = std::dynamic_pointer_cast<RootTabBarViewController>(navigation_->topViewController());
            const auto grid = tabs_ ? nearby() : nullptr;
            return grid && grid->currentPageNumber() == 1 && !grid->suppressLoadNextPage() &&
                   grid->cascadeDataSource()->nearbyUsers().size() > 1;
        });
        runFor(1000);
        return came;
    }

    std::shared_ptr<LoginViewController> loginScreen() const {
        return std::dynamic_pointer_cast<LoginViewController>(navigation_->topViewController());
    }

    // Each tab once, until its first page has come, and a second for its thumbnails: what the
    // process does once (its fonts, icons and code paged in) is no main screen's.
    bool showEachTab() {
        firstShowing_[Favorites].start();
        tapOn(window_, button(Favorites));
        const bool favoritesCame = runUntil([&] {
            const auto grid = favorites();
            return grid && grid->currentPageNumber() == 1 && !grid->suppressLoadNextPage() &&
                   !grid->favoritesCascadeDataSource()->nearbyUsers().empty();
        });
        runFor(1000);
        firstShowing_[Favorites].stop();
        firstShowing_[Inbox].start();
        tapOn(window_, button(Inbox));
        const bool inboxCame = runUntil([&] { return inboxRows() > 0; });
        runFor(1000);
        firstShowing_[Inbox].stop();
        tapOn(window_, button(Nearby));
        runFor(1000);
        return favoritesCame && inboxCame && shows(Nearby);
    }

    std::vector<Tile> tilesOf(BaseCascadeDataSource& source) const {
        const auto media = injector_.get<MediaService>();
        std::vector<Tile> tiles;
        for (const auto& user : source.nearbyUsers()) {
            if (!user) continue;
            Tile tile{user->displayName(), {}};
            if (user->mediaHash() && media->thumbnailCache())
                tile.photo = media->thumbnailCache()->objectForKey(*user->mediaHash()).value_or(QImage());
            tiles.push_back(std::move(tile));
        }
        return tiles;
    }

    // Ends last: the sandbox stops its chat server on the way out.
    bench::SandboxProgram sandbox_;
    mutable Injector injector_;
    ui::Window window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<RootContainerViewController> root_;
    std::shared_ptr<Router> router_;
    std::shared_ptr<RootTabBarViewController> tabs_;
    bench::StallRecorder firstShowing_[TabCount];
    bool signedIn_ = false;
};

// What the client's tabs showed, kept for the baseline to draw alike.
struct Shown {
    std::vector<Rig::Tile> nearby;
    std::vector<Rig::Tile> favorites;
    int inboxRows = 0;
};
Shown& shown() {
    static Shown kept;
    return kept;
}
void keepShown(const Rig& client) {
    shown() = {client.nearbyTiles(), client.favoriteTiles(), client.inboxRows()};
}

// Each side makes its rig and ends it before it returns, while the application object still exists
// (the sandbox must not outlive the run).
void TabBarSwitch_ours(benchmark::State& state) {
    Rig client;
    if (!client.signedIn()) {
        state.SkipWithError("the client did not sign in and show its tabs");
        return;
    }
    tapRounds(state, client);
    client.reportFirstShowings(state);
    keepShown(client);
}

// MARK: - Baseline

// A grid's tiles: the photo filling the square, the name over a shade at its foot.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(const std::vector<Rig::Tile>& tiles, int side) : tiles_(tiles), side_(side) {
        font_.setPixelSize(15);
        font_.setBold(true);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {side_, side_}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Rig::Tile& tile = tiles_[size_t(index.row())];
        const QRect square(option.rect.topLeft(), QSize(side_, side_));
        painter->save();
        painter->setClipRect(square);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (!tile.photo.isNull()) {
            const QSize filled = tile.photo.size().scaled(square.size(), Qt::KeepAspectRatioByExpanding);
            QRect target(QPoint(), filled);
            target.moveCenter(square.center());
            painter->drawImage(target, tile.photo);
        } else {
            painter->fillRect(square, QColor(60, 60, 60));
        }
        QLinearGradient shade(square.bottomLeft() - QPoint(0, side_ / 3), square.bottomLeft());
        shade.setColorAt(0, Qt::transparent);
        shade.setColorAt(1, QColor(0, 0, 0, 150));
        painter->fillRect(square, shade);
        painter->setFont(font_);
        painter->setPen(Qt::white);
        painter->drawText(square.adjusted(8, 0, -8, -6), Qt::AlignLeft | Qt::AlignBottom, tile.name);
        painter->restore();
    }

private:
    const std::vector<Rig::Tile>& tiles_;
    int side_;
    QFont font_;
};

// The inbox's rows: a round photo, the name and a line of the last message.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(const std::vector<Rig::Tile>& tiles) : tiles_(tiles) { bold_.setBold(true); }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {ScreenWidth, 80};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Rig::Tile& tile = tiles_[size_t(index.row()) % tiles_.size()];
        const QRect row = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        const QRect photo(row.left() + 12, row.top() + 10, 60, 60);
        circle.addEllipse(photo);
        painter->setClipPath(circle);
        if (!tile.photo.isNull()) painter->drawImage(photo, tile.photo);
        painter->setClipping(false);
        painter->setPen(Qt::white);
        painter->setFont(bold_);
        painter->drawText(QRect(row.left() + 84, row.top() + 16, 220, 20), Qt::AlignLeft, tile.name);
        painter->setFont(QFont());
        painter->setPen(QColor(160, 160, 160));
        painter->drawText(QRect(row.left() + 84, row.top() + 40, 270, 20), Qt::AlignLeft,
                          QStringLiteral("Hello there, how is your week going?"));
        painter->drawText(QRect(row.right() - 60, row.top() + 16, 48, 20), Qt::AlignRight,
                          QStringLiteral("2h"));
        painter->restore();
    }

private:
    const std::vector<Rig::Tile>& tiles_;
    QFont bold_;
};

class Rows : public QAbstractListModel {
public:
    explicit Rows(int count) : count_(count) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int count_;
};

// A widget filled with its own colour, white text on it.
void paint(QWidget& widget, const QColor& colour) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Window, colour);
    colours.setColor(QPalette::WindowText, Qt::white);
    widget.setPalette(colours);
    widget.setAutoFillBackground(true);
}

QListView* bareList(QAbstractItemModel& model, QAbstractItemDelegate& delegate) {
    auto* list = new QListView();
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Our grids and lists draw no scroll bar, nor a frame that would bring the horizontal one in.
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(&delegate);
    list->setModel(&model);
    QPalette colours = list->palette();
    colours.setColor(QPalette::Base, QColor(26, 26, 26));
    list->setPalette(colours);
    return list;
}

// A grid of `perRow` tiles a row at our tiles' pitch. The list view wraps a row once it would reach
// the last pixel column, so the cells are a pixel narrower than the pitch.
QListView* bareGrid(QAbstractItemModel& model, QAbstractItemDelegate& delegate, int side) {
    QListView* grid = bareList(model, delegate);
    grid->setViewMode(QListView::IconMode);
    grid->setGridSize(QSize(side + int(TileSpacing) - 1, side + int(TileSpacing)));
    grid->setUniformItemSizes(true);
    grid->setMovement(QListView::Static);
    grid->setResizeMode(QListView::Adjust);
    return grid;
}

QToolButton* tabButton(const QString& image) {
    auto* button = new QToolButton();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(ui::Image::named(image).image()), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(ui::Image::named(image + QStringLiteral("-on")).image()), QIcon::Normal,
                   QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(30, 30));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

// The same tiles and rows under a bare tab bar; each entry makes the window anew, as the router
// makes our main screen.
class BareTabs : public Side {
public:
    explicit BareTabs(const Shown& client)
        : nearbyTiles_(client.nearby),
          favoriteTiles_(client.favorites),
          nearbyModel_(int(nearbyTiles_.size())),
          favoritesModel_(int(favoriteTiles_.size())),
          inboxModel_(client.inboxRows),
          nearbyDelegate_(nearbyTiles_, sideFor(3)),
          favoritesDelegate_(favoriteTiles_, sideFor(2)),
          rowDelegate_(nearbyTiles_) {}

    bool enter() override {
        if (window_ && !fault_) fault_ = fault();
        window_ = std::make_unique<QWidget>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_->resize(ScreenWidth, ScreenHeight);
        paint(*window_, Qt::black);
        // The pages fill the window; the filter bar and the tab buttons lie over their foot, as ours.
        pages_ = new QStackedWidget(window_.get());
        pages_->setGeometry(0, 0, ScreenWidth, ScreenHeight);
        lists_[Favorites] = bareGrid(favoritesModel_, favoritesDelegate_, sideFor(2));
        lists_[Inbox] = bareList(inboxModel_, rowDelegate_);
        lists_[Nearby] = bareGrid(nearbyModel_, nearbyDelegate_, sideFor(3));
        for (QListView* list : lists_) pages_->addWidget(list);
        filterBar_ = new QLabel(QStringLiteral("Online now    My type"), window_.get());
        filterBar_->setGeometry(0, ScreenHeight - TabBarHeight - FilterBarHeight, ScreenWidth,
                                FilterBarHeight);
        filterBar_->setAlignment(Qt::AlignCenter);
        paint(*filterBar_, QColor(40, 40, 40));
        auto* bar = new QWidget(window_.get());
        bar->setGeometry(0, ScreenHeight - TabBarHeight, ScreenWidth, TabBarHeight);
        paint(*bar, QColor(10, 10, 10, 64));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        const QString images[TabCount] = {QStringLiteral("tab-bar-fave"), QStringLiteral("tab-bar-inbox"),
                                          QStringLiteral("tab-bar-cascade")};
        for (const Tab tab : {Favorites, Nearby, Inbox}) {
            buttons_[tab] = tabButton(images[tab]);
            row->addWidget(buttons_[tab]);
            QObject::connect(buttons_[tab], &QToolButton::pressed, [this, tab] { show(tab); });
        }
        show(Nearby);
        window_->show();
        runFor(1000);
        return true;
    }

    QWidget& window() override { return *window_; }
    QWidget& button(Tab tab) override { return *buttons_[tab]; }
    bool shows(Tab tab) override { return pages_->currentWidget() == lists_[tab]; }

    // Whether a list showed a scroll bar, or a grid fewer tiles a row than ours.
    std::optional<QString> fault() const {
        if (fault_ || !window_) return fault_;
        for (const QListView* list : lists_)
            if (bench::showsScrollBar(*list)) return QStringLiteral("a bare list shows a scroll bar");
        for (const auto& [tab, perRow] : {std::pair{Nearby, 3}, std::pair{Favorites, 2}}) {
            QListView& grid = *lists_[tab];
            const auto rowOf = [&](int item) { return grid.visualRect(grid.model()->index(item, 0)).top(); };
            if (grid.model()->rowCount() > perRow &&
                (rowOf(perRow - 1) != rowOf(0) || rowOf(perRow) == rowOf(0)))
                return QStringLiteral("a bare grid's rows do not hold as many tiles as ours");
        }
        return std::nullopt;
    }

private:
    static int sideFor(int perRow) {
        return int(CascadeTileLayout::forWidth(ScreenWidth, perRow, TileSpacing, 1).side);
    }

    void show(Tab tab) {
        buttons_[tab]->setChecked(true);
        pages_->setCurrentWidget(lists_[tab]);
        filterBar_->setVisible(tab != Inbox);
    }

    std::vector<Rig::Tile> nearbyTiles_;
    std::vector<Rig::Tile> favoriteTiles_;
    Rows nearbyModel_;
    Rows favoritesModel_;
    Rows inboxModel_;
    TileDelegate nearbyDelegate_;
    TileDelegate favoritesDelegate_;
    RowDelegate rowDelegate_;
    std::unique_ptr<QWidget> window_;
    QStackedWidget* pages_ = nullptr;
    QListView* lists_[TabCount] = {};
    QToolButton* buttons_[TabCount] = {};
    QLabel* filterBar_ = nullptr;
    std::optional<QString> fault_;
};

void TabBarSwitch_baseline(benchmark::State& state) {
    // Run alone, it asks the client what its tabs show.
    if (shown().nearby.empty()) {
        Rig client;
        if (!client.signedIn()) {
            state.SkipWithError("the client did not sign in and show its tabs");
            return;
        }
        keepShown(client);
    }
    BareTabs bare(shown());
    // Each tab once, as ours were.
    bare.enter();
    for (const Tab tab : {Favorites, Inbox, Nearby}) tapOn(bare.window(), bare.button(tab));
    tapRounds(state, bare);
    if (const auto fault = bare.fault()) state.SkipWithError(qPrintable(*fault));
}

#ifdef TOVRIN_BENCH_SCREEN_READER
constexpr const char* BenchName = "TabBarSwitchScreenReader";
#else
constexpr const char* BenchName = "TabBarSwitch";
#endif

BENCHMARK(TabBarSwitch_ours)
    ->Name(std::string(BenchName) + "/ours")
    ->Iterations(Rounds)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TabBarSwitch_baseline)
    ->Name(std::string(BenchName) + "/baseline")
    ->Iterations(Rounds)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovrin
