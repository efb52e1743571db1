#include "ui/preview_worker.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include <QMetaObject>

#include "generate/new_map.h"
#include "model/random.h"
#include "model/status.h"
#include "render/aerial.h"
#include "render/satellite.h"
#include "ui/picture_view.h"

namespace orvane::ui {

namespace {

// Thrown from the core's stage hook or a status report to leave work that is no longer wanted.
struct Abandoned {};

// A status line nobody sees: each report is only a point at which to ask whether to go on.
class Checkpoints : public TStatusDisplay {
 public:
  explicit Checkpoints(std::function<bool()> stale) : stale_(std::move(stale)) {}
  void ShowStatus(const TStatusReport& report) override {
    // The report that ends an operation comes also while one is being left: never throw there.
    if (report.Busy && stale_()) throw Abandoned{};
  }

 private:
  std::function<bool()> stale_;
};

// The worker's nice value: a lower share of the processor than the window's thread when both want it.
constexpr int PreviewNice = 5;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

QImage PictureOf(const TRenderBuffer& buffer, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const TRGB& pixel = buffer[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      line[x] = qRgb(pixel.R, pixel.G, pixel.B);
    }
  }
  return image;
}

class PreviewWorker::Thread {
 public:
  explicit Thread(PreviewWorker& owner)
      : owner_(owner), buffer_(std::make_unique<TRenderBuffer>()) {
    try {
      thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
      // No thread to be had: each request is answered on the thread that posts it (see post).
    }
  }

  ~Thread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void post(std::uint64_t serial, const PreviewRequest& request) {
    if (!thread_.joinable()) {
      answer(request, serial);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      pending_ = request;
      pendingSerial_ = serial;
    }
    wake_.notify_all();
  }

  bool idle() const {
    std::lock_guard lock(mutex_);
    return !pending_ && !working_;
  }

 private:
  // One map of the preview's world, with the tables and the random source it was made with.
  struct PreviewMap {
    TMap map{GridSize};
    TTables tables{};
    TRandom rng{};
    // What the map shows, once it has been made whole.
    std::optional<std::tuple<TSettingsTable, TPaletteTable, TMapOptions>> made;
  };

  void loop() {
    pthread_setname_np(pthread_self(), "preview");
    // A little behind the window's own thread, and so are the helpers the core starts from here:
    // input is answered first while a map is made.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), PreviewNice);
    for (;;) {
      PreviewRequest request;
      std::uint64_t serial = 0;
      {
        std::unique_lock lock(mutex_);
        working_ = false;
        wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
        if (stopping_) return;
        request = std::move(*pending_);
        serial = pendingSerial_;
        pending_.reset();
        working_ = true;
      }
      answer(request, serial);
    }
  }

  // What becomes of a map under way once a newer request waits: dropped at once, or, for a map
  // that is quick to make, finished and shown first when the screen has fallen behind.
  enum class WhenStale { Drop, CatchUp };
  // Whether a picture is the last for its request or the quick one shown before a large map's own.
  enum class PictureStage { Quick, Final };

  // A large map is shown first at the classic size, then whole. Maps of the classic size are made
  // in a map of their own, so that going back to a larger size finds its map still there.
  void answer(const PreviewRequest& request, std::uint64_t serial) {
    const int side = request.options.Side;
    const bool large = side >= PreviewQuickFrom;
    if (!quick_) quick_ = std::make_unique<PreviewMap>();
    if (large && !makeAndShow(*quick_, request, PreviewQuickSide, serial, WhenStale::CatchUp,
                              PictureStage::Quick))
      return;
    if (side == PreviewQuickSide) {
      makeAndShow(*quick_, request, side, serial, WhenStale::CatchUp, PictureStage::Final);
      return;
    }
    if (!full_) full_ = std::make_unique<PreviewMap>();
    makeAndShow(*full_, request, side, serial, large ? WhenStale::Drop : WhenStale::CatchUp,
                PictureStage::Final);
  }

  // Whether the work for request `serial` is no longer wanted.
  bool stale(std::uint64_t serial, WhenStale whenStale) const {
    if (owner_.latest_.load() == serial) return false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return true;
    }
    const std::int64_t shown = lastPicture_.load();
    return whenStale == WhenStale::Drop ||
           (shown != 0 && NowNs() - shown < std::int64_t{PreviewKeepUpMs} * 1'000'000);
  }

  // Makes the map of `side` cells in `map` unless it already shows it. Throws Abandoned when the
  // work is no longer wanted.
  void makeMap(PreviewMap& map, const PreviewRequest& request, const TMapOptions& options,
               std::uint64_t serial, WhenStale whenStale, TStatus& status) {
    auto what = std::make_tuple(request.settings, request.palette, options);
    if (map.made && *map.made == what) return;
    map.made.reset();
    map.tables.CurrentSettings = request.settings;
    map.tables.CurrentPalette = request.palette;
    owner_.started_.fetch_add(1);
    try {
      GenerateMap(map.map, map.tables, options, map.rng, status, [&](std::string_view) {
        if (stale(serial, whenStale)) throw Abandoned{};
      });
    } catch (const Abandoned&) {
      owner_.dropped_.fetch_add(1);
      throw;
    }
    owner_.finished_.fetch_add(1);
    map.made = std::move(what);
  }

  // Paints the request's view of `map` into the buffer and returns it as a picture for the screen.
  QImage paintView(const PreviewMap& map, const PreviewRequest& request, TStatus& status) {
    const TPictureSize size = request.view == PreviewView::Satellite
                                  ? PaintSatellite(map.map, *buffer_, status)
                                  : PaintAerial(map.map, map.tables, *buffer_, status);
    return PictureOf(*buffer_, size.Width, size.Height);
  }

  // Makes the map of `side` cells (unless `map` already shows it), paints the view and delivers the
  // picture, or the reason there is none. Returns false when the work was dropped or failed.
  bool makeAndShow(PreviewMap& map, const PreviewRequest& request, int side, std::uint64_t serial,
                   WhenStale whenStale, PictureStage stage) {
    TMapOptions options = request.options;
    options.Side = side;
    Checkpoints checkpoints([this, serial, whenStale] { return stale(serial, whenStale); });
    TStatus status(&checkpoints);
    PreviewPicture picture;
    picture.view = request.view;
    picture.side = side;
    picture.isFinal = stage == PictureStage::Final;
    picture.request = serial;
    try {
      makeMap(map, request, options, serial, whenStale, status);
      if (request.view == PreviewView::Terrain) {
        picture.terrain =
            std::make_shared<const TTerrainData>(MakeTerrainData(map.map, map.tables));
      } else {
        picture.image = paintView(map, request, status);
        // A large picture is shown small: its reduced copies are made here, not on the window's thread.
        picture.reduced = ReducedCopies(picture.image);
      }
    } catch (const Abandoned&) {
      return false;
    } catch (const std::bad_alloc&) {
      map.made.reset();
      picture.error = QStringLiteral("Not enough memory for a map of %1 cells a side").arg(side);
    } catch (const std::exception& error) {
      map.made.reset();
      picture.error = QString::fromUtf8(error.what());
    }
    const bool shown = picture.error.isEmpty();
    lastPicture_.store(NowNs());
    owner_.deliver(std::move(picture));
    return shown;
  }

  PreviewWorker& owner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<PreviewRequest> pending_;
  std::uint64_t pendingSerial_ = 0;
  bool stopping_ = false;
  bool working_ = false;
  std::atomic<std::int64_t> lastPicture_{0};

  // The preview's world, touched by its thread only.
  std::unique_ptr<PreviewMap> quick_;
  std::unique_ptr<PreviewMap> full_;
  std::unique_ptr<TRenderBuffer> buffer_;
  std::thread thread_;
};

PreviewWorker::PreviewWorker(QObject* parent) : QObject(parent) {
  qRegisterMetaType<PreviewPicture>();
}

PreviewWorker::~PreviewWorker() {
  latest_.fetch_add(1);  // whatever is under way is stale now
  thread_.reset();
}

std::uint64_t PreviewWorker::request(const PreviewRequest& request) {
  const std::uint64_t serial = latest_.fetch_add(1) + 1;
  if (!thread_) thread_ = std::make_unique<Thread>(*this);
  thread_->post(serial, request);
  return serial;
}

bool PreviewWorker::idle() const { return !thread_ || thread_->idle(); }

void PreviewWorker::deliver(PreviewPicture picture) {
  QMetaObject::invokeMethod(
      this, [this, picture = std::move(picture)] { emit pictureReady(picture); },
      Qt::QueuedConnection);
}

}  // namespace orvane::ui
