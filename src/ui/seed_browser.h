// The seed browser: a grid of thumbnails of the studio's settings with other seeds (the neighbours
// of the current seed, or seeds drawn at random), made in the background side by side on the cores,
// each map in a world of its own. A click on a thumbnail takes its seed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include <QDialog>
#include <QImage>

#include "session/seed_batch.h"
#include "ui/map_source.h"

class QLabel;
class QToolButton;

namespace orvane::ui {

// The thumbnails' side in pixels, and the grid's.
inline constexpr int SeedThumbnailSide = 128;
inline constexpr int SeedGridSide = 4;
inline constexpr int SeedGridCount = SeedGridSide * SeedGridSide;

// Makes the satellite thumbnail of `source` for each seed, at the classic size (the same land as
// every size), side by side on the cores; `each` is told every thumbnail as it is done, on the
// thread that made it. Stops before the next map once `stop` is true.
// The maps are made in worlds from `worlds`.
void MakeSeedThumbnails(const MapSource& source, std::span<const int> seeds,
                        const std::atomic<bool>& stop, session::TWorldPool& worlds,
                        const std::function<void(std::size_t index, const QImage&)>& each);

// The SeedGridCount seeds around `seed`, within the Seed row's range: from seed - 7 to seed + 8
// where there is room.
std::vector<int> NeighbouringSeeds(const TSetting& seed);

// Object name "seedBrowser"; its thumbnails are "thumbnail0" to "thumbnail15", row by row.
class SeedBrowser : public QDialog {
  Q_OBJECT

 public:
  explicit SeedBrowser(QWidget* parent = nullptr);
  ~SeedBrowser() override;  // stops the thumbnails under way and waits for the maps being made

  // Shows the browser on the neighbours of the source's seed and starts their thumbnails.
  void browse(const MapSource& source);
  // Seeds drawn at random in place of the neighbours.
  void browseRandom();
  // While false (a command is under way) a click takes no seed.
  void setTakingSeeds(bool taking);

  const std::vector<int>& seeds() const { return seeds_; }
  // The thumbnails done of the latest set.
  int thumbnailsDone() const { return done_; }

 signals:
  void seedTaken(int seed);
  // Every thumbnail of the latest set is shown.
  void thumbnailsFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // A set of thumbnails being made: asked to stop, it ends after the map under way.
  struct Run {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread;
  };
  void start(std::vector<int> seeds);
  // Asks every run to stop, without waiting; the runs that have ended are let go.
  void stopRuns();
  void showThumbnail(std::uint64_t set, std::size_t index, const QImage& thumbnail);

  MapSource source_;
  std::vector<int> seeds_;
  std::uint64_t set_ = 0;  // the number of the latest set of seeds
  int done_ = 0;
  bool takingSeeds_ = true;
  session::TWorldPool worlds_;  // kept from set to set; outlives every run (see the destructor)
  std::vector<Run> runs_;

  std::vector<QToolButton*> thumbnails_;
  QLabel* progressText_;
};

}  // namespace orvane::ui
