/*
 * Shows a grid of small satellite maps that differ only in their seed, and reports the one
 * clicked. A set of seeds, neighbouring or random, goes through start, which gives up the previous
 * set, blanks the grid and makes the maps on a new thread. Finished pictures come back as queued
 * calls to the window's thread, the only one that touches the widgets. Each call carries its set's
 * number, so results of a set since replaced are ignored.
 */
#include "ui/seed_browser.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QVBoxLayout>

#include "generate/new_map.h"
#include "render/satellite.h"
#include "ui/app_identity.h"
#include "ui/preview_worker.h"

namespace orvane::ui {

void MakeSeedThumbnails(const MapSource& source, std::span<const int> seeds,
                        const std::atomic<bool>& stop, session::TWorldPool& worlds,
                        const std::function<void(std::size_t index, const QImage&)>& each) {
  TTables tables;
  tables.CurrentSettings = source.settings;
  tables.CurrentPalette = source.palette;
  TMapOptions options = source.options;
  // Whatever the source's size, thumbnails are made at the classic size: a source of 4097 cells a
  // side still gives maps of 513.
  options.Side = GridSize;
  session::TSeedJobs jobs;
  jobs.Stop = &stop;
  jobs.Worlds = &worlds;
  jobs.Make = [&](std::size_t index, TWorld& world) {
    TStatus quiet;
    GenerateMap(world.Map, world.Tables, options, world.Rng, quiet);
    const TPictureSize size = PaintSatellite(world.Map, world.Buffer, quiet);
    each(index, PictureOf(world.Buffer, size.Width, size.Height)
                    .scaled(SeedThumbnailSide, SeedThumbnailSide, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation));
  };
  session::ForEachSeed(tables, TRandom{}, seeds, jobs);
}

// Centres the run of seeds on the current one, then shifts it to stay within Min and Max. With 16
// places and a value of 100 it starts at 100 - 8 + 1 = 93 and ends at 108. The setting's range
// must hold at least SeedGridCount values, or the clamp's bounds cross.
std::vector<int> NeighbouringSeeds(const TSetting& seed) {
  const int first =
      std::clamp(seed.Value - SeedGridCount / 2 + 1, seed.Min, seed.Max - SeedGridCount + 1);
  std::vector<int> seeds;
  for (int i = 0; i < SeedGridCount; ++i) seeds.push_back(first + i);
  return seeds;
}

SeedBrowser::SeedBrowser(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("seedBrowser"));
  setWindowTitle(QStringLiteral("Browse Seeds"));
  setWindowIcon(AppIcon());
  setModal(false);

  auto* grid = new QGridLayout;
  grid->setSpacing(4);
  for (int i = 0; i < SeedGridCount; ++i) {
    auto* thumbnail = new QToolButton(this);
    thumbnail->setObjectName(QStringLiteral("thumbnail%1").arg(i));
    thumbnail->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    thumbnail->setIconSize(QSize(SeedThumbnailSide, SeedThumbnailSide));
    thumbnail->setAutoRaise(true);
    connect(thumbnail, &QToolButton::clicked, this, [this, i] {
      // The size test also covers a click before the first set, when seeds_ is still empty.
      if (takingSeeds_ && static_cast<std::size_t>(i) < seeds_.size()) emit seedTaken(seeds_[i]);
    });
    grid->addWidget(thumbnail, i / SeedGridSide, i % SeedGridSide);
    thumbnails_.push_back(thumbnail);
  }
  auto* neighbours = new QPushButton(QStringLiteral("&Neighbours"), this);
  neighbours->setObjectName(QStringLiteral("neighboursButton"));
  neighbours->setToolTip(QStringLiteral("The seeds around the current one"));
  auto* random = new QPushButton(QStringLiteral("&Random Seeds"), this);
  random->setObjectName(QStringLiteral("randomSeedsButton"));
  random->setToolTip(QStringLiteral("Sixteen seeds drawn at random"));
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  // In a dialog, push buttons are auto-default, so Enter would otherwise press one of them.
  for (QPushButton* button : {neighbours, random, close}) button->setAutoDefault(false);
  progressText_ = new QLabel(this);
  progressText_->setObjectName(QStringLiteral("progressText"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(neighbours);
  buttons->addWidget(random);
  buttons->addWidget(progressText_, 1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(neighbours, &QPushButton::clicked, this, [this] { browse(source_); });
  connect(random, &QPushButton::clicked, this, &SeedBrowser::browseRandom);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

SeedBrowser::~SeedBrowser() {
  // All runs are told to stop before the first join, so they wind down together. The joins come
  // before any member goes, because the threads use worlds_ and this object.
  stopRuns();
  runs_.clear();  // each thread is joined as it goes
}

void SeedBrowser::browse(const MapSource& source) {
  source_ = source;
  start(NeighbouringSeeds(source.settings[RowSeed]));
  show();
  raise();
}

void SeedBrowser::browseRandom() {
  const TSetting& seed = source_.settings[RowSeed];
  std::vector<int> seeds;
  // Duplicates are drawn again, so the loop ends only if the range has at least SeedGridCount
  // different seeds. The upper bound of bounded is exclusive, hence Max + 1.
  while (seeds.size() < SeedGridCount) {
    const int drawn = QRandomGenerator::global()->bounded(seed.Min, seed.Max + 1);
    if (std::find(seeds.begin(), seeds.end(), drawn) == seeds.end()) seeds.push_back(drawn);
  }
  start(std::move(seeds));
}

void SeedBrowser::setTakingSeeds(bool taking) { takingSeeds_ = taking; }

// Needs a seed for every thumbnail, since the loop below indexes seeds_ by button; both callers
// supply SeedGridCount.
void SeedBrowser::start(std::vector<int> seeds) {
  stopRuns();
  seeds_ = std::move(seeds);
  done_ = 0;
  const std::uint64_t set = ++set_;
  for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
    QPixmap blank(SeedThumbnailSide, SeedThumbnailSide);
    blank.fill(palette().color(QPalette::Window).darker(110));
    thumbnails_[i]->setIcon(QIcon(blank));
    thumbnails_[i]->setText(QString::number(seeds_[i]));
    thumbnails_[i]->setToolTip(QStringLiteral("Take seed %1").arg(seeds_[i]));
  }
  progressText_->setText(QStringLiteral("Making %1 maps...").arg(seeds_.size()));
  // The window goes on answering: the maps are made on a thread of their own, and a set given up
  // ends there after its map under way, unwaited for.
  Run& run = runs_.emplace_back();
  // The thread works on copies of the seeds and source, because a later set overwrites the members
  // while this one may still be running.
  run.thread = std::jthread(
      [this, set, seeds = seeds_, source = source_, stop = run.stop, ended = run.ended] {
        try {
          MakeSeedThumbnails(
              source, seeds, *stop, worlds_, [&](std::size_t index, const QImage& thumbnail) {
                QMetaObject::invokeMethod(
                    this, [this, set, index, thumbnail] { showThumbnail(set, index, thumbnail); },
                    Qt::QueuedConnection);
              });
        } catch (const std::exception& failure) {
          const QString reason = QString::fromUtf8(failure.what());
          QMetaObject::invokeMethod(
              this,
              [this, set, reason] {
                // A failure in a set already replaced must not overwrite the new set's progress.
                if (set == set_) progressText_->setText(reason);
              },
              Qt::QueuedConnection);
        }
        *ended = true;
      });
}

void SeedBrowser::stopRuns() {
  for (Run& run : runs_) *run.stop = true;
  // Erasing a run joins its thread, so only those that have ended go; the others stay in runs_
  // until a later call or the destructor.
  std::erase_if(runs_, [](const Run& run) { return run.ended->load(); });
}

void SeedBrowser::showThumbnail(std::uint64_t set, std::size_t index, const QImage& thumbnail) {
  if (set != set_) return;  // from a set given up since
  thumbnails_[index]->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
  ++done_;
  // Progress is counted, not read from the index, so the maps may arrive in any order.
  if (done_ < static_cast<int>(seeds_.size())) {
    progressText_->setText(QStringLiteral("%1 of %2 maps made...").arg(done_).arg(seeds_.size()));
    return;
  }
  progressText_->setText(QStringLiteral("Click a map to take its seed"));
  emit thumbnailsFinished();
}

void SeedBrowser::closeEvent(QCloseEvent* event) {
  // The set's number is unchanged here, so pictures still on their way are put in the grid.
  stopRuns();
  QDialog::closeEvent(event);
}

}  // namespace orvane::ui
