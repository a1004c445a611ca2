// Baseline: the toolkit's bare CollectionView with plain image tiles: same scrolling and painting.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <functional>

#include "API/NearbyUser.h"
#include "Cascade/Screens/CascadeDataSource.h"
#include "Cascade/Screens/CascadeLoadingFooter.h"
#include "Cascade/Screens/CascadeTileLayout.h"
#include "Cascade/Screens/NearbyUserCollectionViewCell.h"
#include "Media/MediaService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Screen.h"
#include "platform/ui/animation/ViewAnimation.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/scrolling/CollectionView.h"
#include "platform/ui/scrolling/CollectionViewFlowLayout.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Window.h"
#include "support/DrawnPhoto.h"
#include "support/FrameTimes.h"

// The nearby grid of 1,000 members, three to a row, scrolled through its length: our data source
// and tiles (name, marks, gradients, corner mask, each thumbnail from the media service's memory
// cache as the grid asks for it), against the bare collection view with plain image tiles. A frame
// moves the content by a step, lays out (reusing tiles), lets the thumbnails' continuations run and
// paints the whole window into an image. The counters give the mean and the worst time per frame.
namespace {

using namespace tovrin;
using namespace tovrin::ui;

constexpr int Members = 1000;
constexpr int Photos = 40;
constexpr int Step = 40;
constexpr double Spacing = 1;
constexpr int ScreenWidth = 375;
constexpr int ScreenHeight = 667;

QString photoHash(int item) {
    return QStringLiteral("photo-%1").arg(item % Photos);
}

CollectionView* makeGrid(Window& window) {
    const auto tile = CascadeTileLayout::forWidth(ScreenWidth, 3, Spacing, Screen::main()->scale());
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(QSizeF(tile.side, tile.side));
    layout->setMinimumInteritemSpacing(Spacing);
    layout->setMinimumLineSpacing(Spacing);
    auto* grid = new CollectionView(layout);
    grid->setFrame(QRectF(0, 0, ScreenWidth, ScreenHeight));
    window.addSubview(grid);
    return grid;
}

// Shows the window and scrolls the grid through its length, a frame a step: the content moved,
// laid out, the posted continuations run and the whole window painted.
void scrollGrid(benchmark::State& state, Window& window, CollectionView& grid) {
    window.show();
    grid.layoutIfNeeded();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    bench::scrollThrough(state, int(grid.maximumContentOffset().y()), Step, [&](int offset) {
        grid.setContentOffset(QPointF(0, offset));
        grid.layoutIfNeeded();
        QCoreApplication::sendPostedEvents();
        window.render(&image);
    });
    state.counters["cells_built"] = grid.cellsBuilt();
}

// What the grid screen does with each tile: its thumbnail, from the memory cache.
class ThumbnailLoader : public CascadeDataSourceCellDelegate {
public:
    explicit ThumbnailLoader(std::shared_ptr<MediaService> media) : media_(std::move(media)) {}
    void cascadeDataSourceWillBeginDisplayingCell(BaseCascadeDataSource&,
                                                  BaseCascadeCollectionViewCell& cell) override {
        cell.loadThumbnail(*media_);
    }

private:
    std::shared_ptr<MediaService> media_;
};

void NearbyGridScroll_ours(benchmark::State& state) {
    ImmediateAnimations immediate;
    Window window(nullptr);
    window.resize(ScreenWidth, ScreenHeight);
    // The photos come from the memory cache only: the service is never asked for an address.
    auto media = std::make_shared<MediaService>([] { return nullptr; }, nullptr, UserDefaults::standard(),
                                                Screen::main());
    for (int index = 0; index < Photos; ++index) {
        const QImage photo = bench::drawnPhoto(index);
        media->thumbnailCache()->setObject(photo, photoHash(index), photo.sizeInBytes());
    }
    auto dataSource = std::make_shared<CascadeDataSource>(std::make_shared<NotificationCenter>());
    dataSource->setCurrentNearbyUser(
        NearbyUser("own", "Me", photoHash(0), 30, std::nullopt, std::nullopt, false, true));
    BaseCascadeDataSource::NearbyUsers page;
    for (int item = 1; item < Members; ++item) {
        page.push_back(std::make_shared<NearbyUser>(QString::number(item),
                                                    QStringLiteral("Member %1").arg(item), photoHash(item),
                                                    30, std::nullopt, 500.0, item % 7 == 0, item % 3 == 0));
    }
    dataSource->setNearbyUsers({});
    dataSource->appendNearbyUsers(page);
    auto loader = std::make_shared<ThumbnailLoader>(media);
    dataSource->setCellDelegate(loader);

    CollectionView* grid = makeGrid(window);
    grid->registerCell(dataSource->cellIdentifier(), dataSource->nib());
    grid->registerSupplementaryView(CollectionView::ElementKindSectionFooter, CascadeLoadingFooterIdentifier,
                                    [] { return new CascadeLoadingFooter(); });
    grid->setDataSource(dataSource);
    scrollGrid(state, window, *grid);
}

class ImageTile : public CollectionViewCell {
public:
    ImageTile() : photo(new ImageView(contentView())), name(new Label(contentView())) {
        photo->setContentMode(ContentMode::ScaleAspectFill);
        name->setTextColor(Qt::white);
    }
    ImageView* photo;
    Label* name;

protected:
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        photo->setFrame(contentView()->bounds());
        name->setFrame(QRectF(17, bounds().height() - 23, bounds().width() - 22, 18));
    }
};

class ImageTiles : public CollectionViewDataSource {
public:
    ImageTiles() {
        for (int index = 0; index < Photos; ++index) photos.push_back(Image(bench::drawnPhoto(index)));
    }
    int numberOfItemsInSection(CollectionView&, int) override { return Members; }
    CollectionViewCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& path) override {
        auto* tile = view.dequeueReusableCell<ImageTile>(QStringLiteral("tile"), path);
        tile->photo->setImage(photos[size_t(path.item % Photos)]);
        tile->name->setText(QStringLiteral("Member %1").arg(path.item));
        return tile;
    }
    std::vector<Image> photos;
};

void NearbyGridScroll_baseline(benchmark::State& state) {
    ImmediateAnimations immediate;
    Window window(nullptr);
    window.resize(ScreenWidth, ScreenHeight);
    CollectionView* grid = makeGrid(window);
    grid->registerCell(QStringLiteral("tile"), [] { return new ImageTile(); });
    auto tiles = std::make_shared<ImageTiles>();
    grid->setDataSource(tiles);
    scrollGrid(state, window, *grid);
}

}  // namespace

BENCHMARK(NearbyGridScroll_ours)->Name("NearbyGridScroll/ours")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(NearbyGridScroll_baseline)
    ->Name("NearbyGridScroll/baseline")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
