/*
 * Builds the tab around a native OpenGL view and writes pictures of it to disk. The constructor
 * first probes for OpenGL; if that fails it leaves a message label and no view, so the other
 * methods test the view pointer before using it. Otherwise settings flow into the view at
 * construction and back out at destruction, while land handed to the tab goes straight on to the
 * view. Saving runs from a modal dialog, which supplies path and size, through an offscreen render
 * to a file that replaces its target only when complete.
 */
#include "ui/terrain_tab.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/app_identity.h"
#include "ui/terrain_view.h"

namespace orvane::ui {

namespace {

// The constructor reads these six values by position and rememberCamera writes them in the same
// order, so both must change together. A list of another length is ignored.
constexpr const char* CameraKey = "preview/camera3d";  // x, y, z, yaw, pitch, exaggeration

}  // namespace

TerrainTab::TerrainTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("terrainTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QString reason;
  // Returning early leaves view_, view3d_, info_ and the controls null for the tab's whole life.
  if (!CanDrawTerrain(&reason)) {
    message_ = new QLabel(
        QStringLiteral("The 3D view needs OpenGL 3.3: %1. The other views work as before.")
            .arg(reason),
        this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_, 1);
    return;
  }
  view_ = new TerrainView;
  // The container owns the view's window and passes it the keyboard focus.
  view3d_ = QWidget::createWindowContainer(view_, this);
  view3d_->setObjectName(QStringLiteral("view3d"));
  view3d_->setFocusPolicy(Qt::StrongFocus);
  view3d_->setMinimumSize(64, 64);
  layout->addWidget(view3d_, 1);
  // Tab in the view moves on to the next control that takes the keyboard, Shift+Tab back.
  connect(view_, &TerrainView::focusLeaves, view3d_, [this](bool forward) {
    // The focus chain is circular, so the walk ends when it comes back to the container. If no
    // other widget qualifies, focus stays in the view.
    for (QWidget* w = forward ? view3d_->nextInFocusChain() : view3d_->previousInFocusChain();
         w != view3d_; w = forward ? w->nextInFocusChain() : w->previousInFocusChain())
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
      }
  });

  auto* label = new QLabel(QStringLiteral("&Height x"), this);
  exaggeration_ = new QDoubleSpinBox(this);
  exaggeration_->setObjectName(QStringLiteral("exaggeration"));
  exaggeration_->setRange(TerrainView::MinExaggeration, TerrainView::MaxExaggeration);
  exaggeration_->setSingleStep(0.25);
  exaggeration_->setDecimals(2);
  exaggeration_->setToolTip(QStringLiteral("How many times higher the land is drawn than it is"));
  label->setBuddy(exaggeration_);
  home_ = new QPushButton(QStringLiteral("Ho&me"), this);
  home_->setObjectName(QStringLiteral("home"));
  // Inside a dialog an auto-default button could be pressed by Enter; this keeps Home to
  // deliberate presses.
  home_->setAutoDefault(false);
  home_->setToolTip(QStringLiteral("Back to the aerial picture's camera (Home)"));
  info_ = new QLabel(QStringLiteral("Drag: orbit; right drag: pan; wheel: zoom; W A S D, Q E: fly"),
                     this);
  info_->setObjectName(QStringLiteral("info"));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 4, 0, 0);
  row->addWidget(label);
  row->addWidget(exaggeration_);
  row->addWidget(home_);
  row->addSpacing(12);
  row->addWidget(info_, 1);
  layout->addLayout(row);

  // The camera and exaggeration of the last run, if any.
  const QVariantList kept = AppSettings().value(QString::fromLatin1(CameraKey)).toList();
  // Setting a camera also marks it as set in the view, so the first land does not replace it with
  // the home camera. With nothing kept, the first setTerrain picks the home camera instead.
  if (kept.size() == 6) {
    TTerrainCamera camera;
    camera.Position = {kept[0].toDouble(), kept[1].toDouble(), kept[2].toDouble()};
    camera.Yaw = kept[3].toDouble();
    camera.Pitch = std::clamp(kept[4].toDouble(), -MaxPitch, MaxPitch);
    view_->setExaggeration(kept[5].toDouble());
    view_->setCamera(camera);
  }
  // Read back from the view, which has clamped the kept value to its range. Filling the box before
  // connecting it means its rounding to two decimals is not sent back: a kept 1.234 shows as 1.23
  // while the view still uses 1.234.
  exaggeration_->setValue(view_->exaggeration());
  connect(exaggeration_, &QDoubleSpinBox::valueChanged, view_, &TerrainView::setExaggeration);
  // Clicking takes the keyboard focus from the view, so it is handed back for the flying keys to
  // go on working.
  connect(home_, &QPushButton::clicked, view_, [this] {
    view_->goHome();
    view3d_->setFocus();
  });
}

// The child widgets are still alive here, since QWidget's own destructor deletes them afterwards;
// the view can therefore still be asked for its camera.
TerrainTab::~TerrainTab() { rememberCamera(); }

// Land still being uploaded counts too, because renderImage finishes the upload before it draws.
bool TerrainTab::hasLand() const {
  return view_ != nullptr && (view_->terrain() != nullptr || view_->landPending());
}

void TerrainTab::setTerrain(std::shared_ptr<const TTerrainData> data) {
  if (view_) view_->setTerrain(std::move(data));
}

void TerrainTab::setMessage(const QString& text) {
  if (info_) info_->setText(text);
}

void TerrainTab::rememberCamera() const {
  // With no terrain in the view nothing is written, so a camera kept by an earlier run survives a
  // session that showed no land.
  if (!view_ || view_->terrain() == nullptr) return;
  const TTerrainCamera& c = view_->camera();
  AppSettings().setValue(QString::fromLatin1(CameraKey),
                         QVariantList{c.Position.X, c.Position.Y, c.Position.Z, c.Yaw, c.Pitch,
                                      view_->exaggeration()});
}

bool TerrainTab::saveView(const QString& path, QSize size, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // This also rules out a null view_, which the render below relies on.
  if (!hasLand()) return fail(QStringLiteral("there is no land to show yet"));
  // A null image comes back when OpenGL setup did not finish, the size is empty or over the view's
  // limits, or the framebuffer cannot be made.
  const QImage image = view_->renderImage(size);
  if (image.isNull())
    return fail(QStringLiteral("the view could not be drawn at %1 x %2")
                    .arg(size.width())
                    .arg(size.height()));
  // QSaveFile writes to a temporary file and renames it on commit, so a failure before that leaves
  // an existing picture at this path untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  if (!image.save(&file, "PNG")) {
    file.cancelWriting();
    return fail(QStringLiteral("the picture could not be written"));
  }
  if (!file.commit()) return fail(file.errorString());
  return true;
}

bool TerrainTab::saveViewAs() {
  // False without a message here and on cancel; only a failed save shows a warning.
  if (!hasLand()) return false;
  SaveViewDialog dialog(view_->size(), this);
  if (dialog.exec() != QDialog::Accepted) return false;
  QString error;
  if (saveView(dialog.path(), dialog.pictureSize(), &error)) return true;
  QMessageBox::warning(this, QStringLiteral("Save 3D View"),
                       QStringLiteral("Cannot save %1: %2").arg(dialog.path(), error));
  return false;
}

SaveViewDialog::SaveViewDialog(QSize windowSize, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("saveViewDialog"));
  setWindowTitle(QStringLiteral("Save 3D View As"));
  name_ = new QLineEdit(QStringLiteral("view3d.png"), this);
  name_->setObjectName(QStringLiteral("fileName"));
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setAutoDefault(false);
  width_ = new QSpinBox(this);
  width_->setObjectName(QStringLiteral("viewWidth"));
  width_->setRange(16, TerrainView::MaxImageWidth);
  // The proposal is the window's size in logical pixels, held within the limits: a width of 10
  // becomes 16. On a display with a pixel ratio of 2, an 800 x 600 window is painted at 1600 x
  // 1200 but still proposes 800 x 600.
  width_->setValue(std::clamp(windowSize.width(), 16, TerrainView::MaxImageWidth));
  height_ = new QSpinBox(this);
  height_->setObjectName(QStringLiteral("viewHeight"));
  height_->setRange(16, TerrainView::MaxImageHeight);
  height_->setValue(std::clamp(windowSize.height(), 16, TerrainView::MaxImageHeight));
  for (QSpinBox* box : {width_, height_}) box->setSuffix(QStringLiteral(" px"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(name_, 1);
  fileRow->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&File:"), fileRow);
  form->addRow(QStringLiteral("&Width:"), width_);
  form->addRow(QStringLiteral("&Height:"), height_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("The window's size is %1 x %2; at most %3 x %4.")
                                   .arg(windowSize.width())
                                   .arg(windowSize.height())
                                   .arg(TerrainView::MaxImageWidth)
                                   .arg(TerrainView::MaxImageHeight),
                               this));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // A blank name leaves the dialog open, so an accepted dialog has a name to give path().
    if (!name_->text().trimmed().isEmpty()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Browsing only fills in the name field; nothing is written until the outer dialog is accepted.
  connect(browse, &QPushButton::clicked, this, [this] {
    QFileDialog files(this, QStringLiteral("Save 3D View As"), name_->text(),
                      QStringLiteral("PNG pictures (*.png)"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setDefaultSuffix(QStringLiteral("png"));
    if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
      name_->setText(files.selectedFiles().first());
  });
}

QString SaveViewDialog::path() const {
  QString name = name_->text().trimmed();
  // Only a name without a suffix gets one: "land" becomes "land.png", while "land.v2" already has
  // the suffix "v2" and stays as typed. The suffix does not choose the format, as saveView asks
  // for PNG explicitly.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".png");
  return name;
}

QSize SaveViewDialog::pictureSize() const { return {width_->value(), height_->value()}; }

}  // namespace orvane::ui
