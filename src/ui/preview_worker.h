// The preview's own New Map: a thread with a world of its own (a map, a copy of the tables, a random
// source and a render buffer) that makes the map of the settings it is given and paints one view of
// it. It never touches the program's world, status line or pictures.
//
// Requests coalesce: only the latest one counts. Work for an older one is dropped at the next point
// where the core reports (after each New Map stage, at each status report), unless the screen has had
// no new picture for PreviewKeepUpMs: then the small map under way is finished and shown first, so that
// a scroll bar dragged without a pause still shows the land moving. A map of 2049 or 4097 cells a side
// is shown first at the classic 513, then at its full size when that is ready.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include "model/map_options.h"
#include "model/map_store.h"
#include "model/tables.h"
#include "picture/picture.h"
#include "ui/terrain_mesh.h"

namespace orvane::ui {

// Terrain: the data the 3D view draws (TTerrainData) instead of a picture.
enum class PreviewView { Satellite, Aerial, Terrain };

// What to show: the tables New Map would read, its map options and the view.
struct PreviewRequest {
  TSettingsTable settings{};
  TPaletteTable palette{};
  TMapOptions options{};
  PreviewView view = PreviewView::Satellite;

  friend bool operator==(const PreviewRequest&, const PreviewRequest&) = default;
};

// One finished picture.
struct PreviewPicture {
  QImage image;
  PreviewView view = PreviewView::Satellite;
  int side = 0;               // the side of the map it shows
  bool isFinal = true;        // false for the quick classic-size picture of a larger map
  std::uint64_t request = 0;  // the number of the request it answers
  QList<QImage> reduced;      // the picture at half its size, a quarter... (ReducedCopies)
  QString error;              // why there is no picture (a map too large for the memory), if so
  std::shared_ptr<const TTerrainData> terrain;  // the 3D view's data, in place of the picture
};

// The side of the quick picture shown first for a large map, and the smallest map that gets one.
inline constexpr int PreviewQuickSide = GridSize;
inline constexpr int PreviewQuickFrom = 2049;
// How long the screen may go without a new picture before a small map under way is finished even
// though a newer request is waiting.
inline constexpr int PreviewKeepUpMs = 50;

// The picture in the render buffer's top-left width x height, row 0 at the top, in the form the
// screen draws without converting it (32 bits a pixel).
QImage PictureOf(const TRenderBuffer& buffer, int width, int height);

class PreviewWorker : public QObject {
  Q_OBJECT

 public:
  explicit PreviewWorker(QObject* parent = nullptr);
  ~PreviewWorker() override;  // drops what is under way and waits for the thread

  // Asks for the picture of `request`; returns at once with the request's number. The thread is
  // started at the first request.
  std::uint64_t request(const PreviewRequest& request);

  // What the thread has done, for tests and measurements: New Map runs started, finished, dropped.
  int generationsStarted() const { return started_.load(); }
  int generationsFinished() const { return finished_.load(); }
  int generationsDropped() const { return dropped_.load(); }
  // True when every request has been answered or dropped and the thread waits.
  bool idle() const;
  std::uint64_t latestRequest() const { return latest_.load(); }

 signals:
  // Delivered on the thread this object lives in, in the order the pictures were made.
  void pictureReady(const orvane::ui::PreviewPicture& picture);

 private:
  class Thread;
  void deliver(PreviewPicture picture);

  std::unique_ptr<Thread> thread_;
  std::atomic<std::uint64_t> latest_{0};
  std::atomic<int> started_{0};
  std::atomic<int> finished_{0};
  std::atomic<int> dropped_{0};
};

}  // namespace orvane::ui

Q_DECLARE_METATYPE(orvane::ui::PreviewPicture)
