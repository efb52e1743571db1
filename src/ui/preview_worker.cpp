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
struct TAbandoned {};

// A status line nobody sees: each report is only a point at which to ask whether to go on.
class TCheckpoints : public TStatusDisplay {
 public:
  explicit TCheckpoints(std::function<bool()> stale) : stale_(std::move(stale)) {}
  void ShowStatus(const TStatusReport& report) override {
    // The report that ends an operation comes also while one is being left: never throw there.
    if (report.Busy && stale_()) throw TAbandoned{};
  }

 private:
  std::function<bool()> stale_;
};

// The worker's nice value: a lower share of the processor than the window's thread when both want it.
constexpr int PreviewNice = 5;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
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
  explicit Thread(PreviewWorker& owner) : owner_(owner), buffer_(std::make_unique<TRenderBuffer>()) {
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

  void post(std::uint64_t serial, const TPreviewRequest& request) {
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
  struct TPreviewMap {
    TMap Map{GridSize};
    TTables Tables{};
    TRandom Rng{};
    // What the map shows, once it has been made whole.
    std::optional<std::tuple<TSettingsTable, TPaletteTable, TMapOptions>> Made;
  };

  void loop() {
    pthread_setname_np(pthread_self(), "preview");
    // A little behind the window's own thread, and so are the helpers the core starts from here:
    // input is answered first while a map is made.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), PreviewNice);
    for (;;) {
      TPreviewRequest request;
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

  // A large map is shown first at the classic size, then whole. Maps of the classic size are made
  // in a map of their own, so that going back to a larger size finds its map still there.
  void answer(const TPreviewRequest& request, std::uint64_t serial) {
    const int side = request.Options.Side;
    const bool large = side >= PreviewQuickFrom;
    if (!quick_) quick_ = std::make_unique<TPreviewMap>();
    if (large && !show(*quick_, request, PreviewQuickSide, serial, true, false)) return;
    if (side == PreviewQuickSide) {
      show(*quick_, request, side, serial, true, true);
      return;
    }
    if (!full_) full_ = std::make_unique<TPreviewMap>();
    show(*full_, request, side, serial, !large, true);
  }

  // Whether the work for request `serial` is no longer wanted.
  bool stale(std::uint64_t serial, bool small) const {
    if (owner_.latest_.load() == serial) return false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return true;
    }
    const std::int64_t shown = lastPicture_.load();
    return !small || (shown != 0 && NowNs() - shown < std::int64_t{PreviewKeepUpMs} * 1'000'000);
  }

  // Makes the map of `side` cells (unless `map` already shows it) and paints the view. Returns false
  // when the work was dropped.
  bool show(TPreviewMap& map, const TPreviewRequest& request, int side, std::uint64_t serial, bool small, bool final) {
    TMapOptions options = request.Options;
    options.Side = side;
    auto what = std::make_tuple(request.Settings, request.Palette, options);
    TCheckpoints checkpoints([this, serial, small] { return stale(serial, small); });
    TStatus status(&checkpoints);
    TPreviewPicture picture;
    picture.View = request.View;
    picture.Side = side;
    picture.Final = final;
    picture.Request = serial;
    bool generating = false;
    try {
      if (!map.Made || *map.Made != what) {
        map.Made.reset();
        map.Tables.CurrentSettings = request.Settings;
        map.Tables.CurrentPalette = request.Palette;
        generating = true;
        owner_.started_.fetch_add(1);
        GenerateMap(map.Map, map.Tables, options, map.Rng, status, [&](std::string_view) {
          if (stale(serial, small)) throw TAbandoned{};
        });
        generating = false;
        owner_.finished_.fetch_add(1);
        map.Made = std::move(what);
      }
      if (request.View == PreviewView::Terrain) {
        picture.Terrain = std::make_shared<const TTerrainData>(MakeTerrainData(map.Map, map.Tables));
      } else if (request.View == PreviewView::Satellite) {
        const TPictureSize size = PaintSatellite(map.Map, *buffer_, status);
        picture.Image = PictureOf(*buffer_, size.Width, size.Height);
      } else {
        const TPictureSize size = PaintAerial(map.Map, map.Tables, *buffer_, status);
        picture.Image = PictureOf(*buffer_, size.Width, size.Height);
      }
      // A large picture is shown small: its reduced copies are made here, not on the window's thread.
      if (!picture.Image.isNull()) picture.Reduced = ReducedCopies(picture.Image);
    } catch (const TAbandoned&) {
      if (generating) owner_.dropped_.fetch_add(1);
      return false;
    } catch (const std::bad_alloc&) {
      map.Made.reset();
      picture.Error = QStringLiteral("Not enough memory for a map of %1 cells a side").arg(side);
    } catch (const std::exception& error) {
      map.Made.reset();
      picture.Error = QString::fromUtf8(error.what());
    }
    const bool shown = picture.Error.isEmpty();
    lastPicture_.store(NowNs());
    owner_.deliver(std::move(picture));
    return shown;
  }

  PreviewWorker& owner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<TPreviewRequest> pending_;
  std::uint64_t pendingSerial_ = 0;
  bool stopping_ = false;
  bool working_ = false;
  std::atomic<std::int64_t> lastPicture_{0};

  // The preview's world, touched by its thread only.
  std::unique_ptr<TPreviewMap> quick_;
  std::unique_ptr<TPreviewMap> full_;
  std::unique_ptr<TRenderBuffer> buffer_;
  std::thread thread_;
};

PreviewWorker::PreviewWorker(QObject* parent) : QObject(parent) {
  qRegisterMetaType<TPreviewPicture>();
}

PreviewWorker::~PreviewWorker() {
  latest_.fetch_add(1);  // whatever is under way is stale now
  thread_.reset();
}

std::uint64_t PreviewWorker::request(const TPreviewRequest& request) {
  const std::uint64_t serial = latest_.fetch_add(1) + 1;
  if (!thread_) thread_ = std::make_unique<Thread>(*this);
  thread_->post(serial, request);
  return serial;
}

bool PreviewWorker::idle() const { return !thread_ || thread_->idle(); }

void PreviewWorker::deliver(TPreviewPicture picture) {
  QMetaObject::invokeMethod(
      this, [this, picture = std::move(picture)] { emit pictureReady(picture); }, Qt::QueuedConnection);
}

}  // namespace orvane::ui
