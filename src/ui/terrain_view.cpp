#include "ui/terrain_view.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QWheelEvent>

#include "render/aerial.h"

namespace orvane::ui {

namespace {

constexpr double kNear = 0.05;  // world units
constexpr double kFar = 6000.0;
constexpr double kFallbackDepth =
    150;  // what a drag or the wheel works with when the ray meets no land
// Per patch: its first cell and level, the levels beyond its edges, its morph and its edges'.
constexpr int kInstanceFloats = 12;
constexpr qint64 kUploadBudgetMs = 25;  // a new land's textures are filled this long a frame
// The aerial picture's haze: a depth row D cells (classic) before the camera's is D - 18 of 512 sky.
constexpr double kHazeStart = aerial_camera::CameraCellY - GridHigh;
constexpr double kHazeSpan = aerial_camera::HazeSteps;
// The sun's disc and glow as the aerial picture draws them, as angles.
const double kDiscAngle = std::atan(static_cast<double>(aerial_camera::DiscRadius) / AerialWidth);
const double kGlowAngle = std::atan(static_cast<double>(aerial_camera::GlowReach) / AerialWidth);
constexpr int kGlowSides = 16;  // as sky.vert's GlowSides

void SetColour(QOpenGLShaderProgram& program, const char* name, TRGB c) {
  program.setUniformValue(name, QVector3D(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f));
}
void SetVector(QOpenGLShaderProgram& program, const char* name, TVec3 v) {
  program.setUniformValue(
      name, QVector3D(static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)));
}
QMatrix4x4 ToQt(const TMat4& m) { return QMatrix4x4(m.data()).transposed(); }

}  // namespace

QSurfaceFormat TerrainViewFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setSwapInterval(0);  // draw as fast as asked; the frame log measures the drawing
  return format;
}

bool CanDrawTerrain(QString* reason) {
  QOpenGLContext probe;
  probe.setFormat(TerrainViewFormat());
  if (!probe.create()) {
    if (reason) *reason = QStringLiteral("no OpenGL on this display");
    return false;
  }
  const QSurfaceFormat got = probe.format();
  if (got.version() < qMakePair(3, 3)) {
    if (reason)
      *reason = QStringLiteral("OpenGL %1.%2 only, 3.3 is needed")
                    .arg(got.majorVersion())
                    .arg(got.minorVersion());
    return false;
  }
  return true;
}

TerrainView::TerrainView() : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate) {
  setObjectName(QStringLiteral("glTerrain"));
  setFormat(TerrainViewFormat());
  flyTimer_.setInterval(15);
  connect(&flyTimer_, &QTimer::timeout, this, &TerrainView::fly);
}

void TerrainView::requestFrame() {
  if (framePosted_ || !isExposed()) return;
  framePosted_ = true;
  QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool TerrainView::event(QEvent* event) {
  // Drawn now, whoever asked: a later request posts again.
  if (event->type() == QEvent::UpdateRequest) framePosted_ = false;
  return QOpenGLWindow::event(event);
}

TerrainView::~TerrainView() {
  if (!ready_) return;
  makeCurrent();
  releaseTextures(drawnSet_);
  releaseTextures(incomingSet_);
  glDeleteBuffers(1, &gridBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  glDeleteBuffers(1, &patchBuffer_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteVertexArrays(1, &skyVao_);
  ground_.reset();
  sky_.reset();
  doneCurrent();
}

void TerrainView::setTerrain(std::shared_ptr<const TTerrainData> data) {
  incoming_ = std::move(data);
  restartUpload_ = true;
  if (!cameraSet_) {
    camera_ = homeCamera();
    cameraSet_ = true;
  }
  requestFrame();
}

void TerrainView::setCamera(const TTerrainCamera& camera) {
  camera_ = camera;
  cameraSet_ = true;
  moved();
}

TTerrainCamera TerrainView::homeCamera() const {
  const TTerrainData* land = incoming_ ? incoming_.get() : data_.get();
  return StartCamera(land ? land->StartGround : 0.0, exaggeration_);
}

void TerrainView::goHome() {
  camera_ = homeCamera();
  cameraSet_ = true;
  moved();
}

void TerrainView::setExaggeration(double exaggeration) {
  exaggeration = std::clamp(exaggeration, MinExaggeration, MaxExaggeration);
  if (exaggeration == exaggeration_) return;
  exaggeration_ = exaggeration;
  lodView_.Exaggeration = exaggeration;
  moved();
}

TGroundHeight TerrainView::ground() const {
  const auto data = data_;
  const double e = exaggeration_;
  return [data, e](double x, double z) -> std::optional<double> {
    if (!data) return std::nullopt;
    return data->GroundAt(x, z, e);
  };
}

std::optional<double> TerrainView::clearance() const {
  const std::optional<double> h = ground()(camera_.Position.X, camera_.Position.Z);
  if (!h) return std::nullopt;
  return camera_.Position.Y - *h;
}

void TerrainView::moved() {
  KeepAboveGround(camera_, ground());
  emit cameraMoved();
  requestFrame();
}

void TerrainView::initializeGL() {
  initializeOpenGLFunctions();
  const QSurfaceFormat got = context()->format();
  if (got.version() < qMakePair(3, 3)) return;
  ground_ = std::make_unique<QOpenGLShaderProgram>();
  sky_ = std::make_unique<QOpenGLShaderProgram>();
  if (!ground_->addShaderFromSourceFile(QOpenGLShader::Vertex,
                                        QStringLiteral(":/shaders/terrain.vert")) ||
      !ground_->addShaderFromSourceFile(QOpenGLShader::Fragment,
                                        QStringLiteral(":/shaders/terrain.frag")) ||
      !ground_->link() ||
      !sky_->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/shaders/sky.vert")) ||
      !sky_->addShaderFromSourceFile(QOpenGLShader::Fragment,
                                     QStringLiteral(":/shaders/sky.frag")) ||
      !sky_->link()) {
    qWarning("3D view: %s%s", qPrintable(ground_->log()), qPrintable(sky_->log()));
    return;
  }
  // One patch: (PatchQuads + 1)^2 grid points, each quad split along its diagonal from the first
  // corner to the last, as terrain_lod's errors assume.
  std::vector<float> grid;
  for (int j = 0; j <= PatchQuads; ++j)
    for (int i = 0; i <= PatchQuads; ++i) {
      grid.push_back(static_cast<float>(i));
      grid.push_back(static_cast<float>(j));
    }
  std::vector<std::uint16_t> indices;
  auto at = [](int i, int j) { return static_cast<std::uint16_t>(j * (PatchQuads + 1) + i); };
  for (int j = 0; j < PatchQuads; ++j)
    for (int i = 0; i < PatchQuads; ++i)
      for (std::uint16_t v :
           {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
        indices.push_back(v);
  indexCount_ = static_cast<int>(indices.size());
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &gridBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, gridBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &patchBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, patchBuffer_);
  glEnableVertexAttribArray(1);
  constexpr int stride = kInstanceFloats * sizeof(float);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(7 * sizeof(float)));
  glVertexAttribDivisor(3, 1);
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(8 * sizeof(float)));
  glVertexAttribDivisor(4, 1);
  glBindVertexArray(0);
  glGenVertexArrays(1, &skyVao_);
  for (std::size_t c = 0; c < slopeOfCode_.size(); ++c)
    slopeOfCode_[c] = static_cast<GLfloat>(DecodeSlope(static_cast<std::uint8_t>(c)));
  ready_ = true;
  restartUpload_ = incoming_ != nullptr;
}

void TerrainView::releaseTextures(TTextureSet& set) {
  for (unsigned* texture : {&set.Heights, &set.Colours, &set.Surface})
    if (*texture != 0) {
      glDeleteTextures(1, texture);
      *texture = 0;
    }
}

void TerrainView::startUpload() {
  restartUpload_ = false;
  releaseTextures(incomingSet_);
  jobs_.clear();
  const TTerrainData& land = *incoming_;
  const int side = land.Side;
  // Storage made once with all its levels, then filled: specifying level after level would let the
  // driver remake the texture (and copy it) at each one. Each texture's storage is made in a frame
  // of its own, before its rows are filled: a software driver allocates it whole, which for a 4097
  // map takes a large part of a second for the three together.
  const auto levels = static_cast<int>(land.SmallerColours.size() + 1);
  glGenTextures(1, &incomingSet_.Heights);
  glGenTextures(1, &incomingSet_.Colours);
  glGenTextures(1, &incomingSet_.Surface);
  jobs_.push_back({incomingSet_.Heights, -1, side, GL_R16, 1, 0, nullptr});
  jobs_.push_back({incomingSet_.Colours, -1, side, GL_RGBA8, static_cast<unsigned>(levels), 0, nullptr});
  jobs_.push_back({incomingSet_.Surface, -1, side, GL_RGBA8, static_cast<unsigned>(levels), 0, nullptr});
  jobs_.push_back(
      {incomingSet_.Heights, 0, side, GL_RED, GL_UNSIGNED_SHORT, 2, land.Heights.data()});
  jobs_.push_back(
      {incomingSet_.Colours, 0, side, GL_RGBA, GL_UNSIGNED_BYTE, 4, land.Colours.data()});
  jobs_.push_back(
      {incomingSet_.Surface, 0, side, GL_RGBA, GL_UNSIGNED_BYTE, 4, land.Surface.data()});
  int n = side / 2;
  for (std::size_t level = 0; level < land.SmallerColours.size(); ++level, n = std::max(1, n / 2)) {
    jobs_.push_back({incomingSet_.Colours, static_cast<int>(level + 1), n, GL_RGBA,
                     GL_UNSIGNED_BYTE, 4, land.SmallerColours[level].data()});
    jobs_.push_back({incomingSet_.Surface, static_cast<int>(level + 1), n, GL_RGBA,
                     GL_UNSIGNED_BYTE, 4, land.SmallerSurface[level].data()});
  }
  jobRow_ = 0;
}

bool TerrainView::continueUpload(qint64 budgetMs) {
  if (restartUpload_) startUpload();
  QElapsedTimer clock;
  clock.start();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  constexpr int kBand = 64;  // texture rows at a time
  while (!jobs_.empty()) {
    const TUploadJob& job = jobs_.front();
    if (job.Level < 0) {
      // A texture's storage, alone in its frame unless the whole land is asked for at once.
      glBindTexture(GL_TEXTURE_2D, job.Texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      job.Type > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(job.Type), job.Format, job.Side, job.Side);
      jobs_.erase(jobs_.begin());
      if (budgetMs >= 0) break;
      continue;
    }
    const int rows = std::min(kBand, job.Side - jobRow_);
    glBindTexture(GL_TEXTURE_2D, job.Texture);
    glTexSubImage2D(GL_TEXTURE_2D, job.Level, 0, jobRow_, job.Side, rows, job.Format, job.Type,
                    static_cast<const unsigned char*>(job.Texels) +
                        static_cast<std::size_t>(jobRow_) * static_cast<std::size_t>(job.Side) *
                            job.TexelBytes);
    jobRow_ += rows;
    if (jobRow_ == job.Side) {
      jobs_.erase(jobs_.begin());
      jobRow_ = 0;
    }
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs) break;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!jobs_.empty()) return false;
  // The new land replaces the old at once, the old land's memory goes.
  releaseTextures(drawnSet_);
  drawnSet_ = incomingSet_;
  incomingSet_ = {};
  data_ = std::move(incoming_);
  incoming_.reset();
  lodView_.CellsPerUnit = data_->CellsPerUnit();
  KeepAboveGround(camera_, ground());
  emit landShown();
  return true;
}

void TerrainView::paintGL() {
  drawScene(static_cast<int>(width() * devicePixelRatio()),
            static_cast<int>(height() * devicePixelRatio()));
  ++frames_;
  emit frameDrawn();
}

void TerrainView::drawScene(int width, int height) {
  if (!ready_) return;
  if (incoming_ && !continueUpload(kUploadBudgetMs)) {
    // More of the new land next frame; the land drawn until then is the one before.
    QMetaObject::invokeMethod(this, &TerrainView::requestFrame, Qt::QueuedConnection);
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  glViewport(0, 0, width, height);
  const TRGB sky = data_ ? data_->Sky : TRGB{158, 227, 248};
  glClearColor(sky.R / 255.0f, sky.G / 255.0f, sky.B / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  patches_ = 0;
  culled_ = false;
  if (!data_) return;

  const TMat4 viewProjection =
      Multiply(ProjectionMatrix(width, height, kNear, kFar), ViewMatrix(camera_));
  const TVec3 sun = SunDirection(data_->Direction, data_->Elevation);

  // The ground: the patches the level of detail chooses at the tolerance, raised where the
  // triangle budget asks for it at once, and lowered back no faster than a twentieth a frame: a
  // square that splits as the tolerance falls starts its quarters sunk by the morph at the new
  // tolerance, and a fall of f leaves them short of whole by about 2 f (a twentieth: a tenth of
  // their difference from the parent, a few tenths of a pixel at most).
  lodView_.FocalPixels = FocalPixels(width);
  lodView_.Exaggeration = exaggeration_;
  lodView_.CellsPerUnit = data_->CellsPerUnit();
  lodView_.Tolerance = ErrorPixels;
  const TFrustum frustum = FrustumOf(viewProjection);
  const double needed =
      ToleranceForBudget(data_->Lod, lodView_, camera_.Position, frustum, triangleBudget_);
  lodView_.Tolerance = std::max(needed, std::max(ErrorPixels, lodTolerance_ / 1.05));
  lodTolerance_ = lodView_.Tolerance;
  const std::vector<TLodPatch> patches =
      SelectPatches(data_->Lod, lodView_, camera_.Position, frustum);
  patches_ = static_cast<int>(patches.size());
  errorPixels_ = LodErrorPixels(data_->Lod, lodView_, patches, camera_.Position);

  // Nearest first, so that the depth test leaves out the hidden pixels of what lies behind before
  // they are filled (a software renderer fills pixels one by one).
  std::vector<const TLodPatch*> order;
  order.reserve(patches.size());
  for (const TLodPatch& p : patches) order.push_back(&p);
  if (!plainDrawing_) {
    const double k = lodView_.CellsPerUnit;
    auto distance = [&](const TLodPatch* p) {
      const double half = (PatchQuads << p->Level) / 2.0;
      const double dx = (p->X + half) / k - camera_.Position.X;
      const double dz = (p->Y + half) / k - camera_.Position.Z;
      return dx * dx + dz * dz;
    };
    std::stable_sort(order.begin(), order.end(), [&](const TLodPatch* a, const TLodPatch* b) {
      return distance(a) < distance(b);
    });
  }
  std::vector<float> instances;
  instances.reserve(patches.size() * kInstanceFloats);
  for (const TLodPatch* patch : order) {
    const TLodPatch& p = *patch;
    instances.push_back(static_cast<float>(p.X));
    instances.push_back(static_cast<float>(p.Y));
    instances.push_back(static_cast<float>(p.Level));
    for (int beyond : p.Beyond) instances.push_back(static_cast<float>(beyond));
    instances.push_back(p.Morph);
    for (float morph : p.EdgeMorph) instances.push_back(morph);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The triangles that face away are hidden behind the ground's top wherever the view cannot see
  // under the land's edge (UndersideInView), so those are left out.
  const std::optional<double> above = clearance();
  culled_ = !plainDrawing_ && (!above || *above > 0) &&
            !UndersideInView(data_->Lod, lodView_, camera_.Position, frustum);
  if (culled_) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the patch's triangles turn clockwise seen from above
  } else {
    glDisable(GL_CULL_FACE);
  }
  ground_->bind();
  ground_->setUniformValue("uViewProjection", ToQt(viewProjection));
  SetVector(*ground_, "uEye", camera_.Position);
  ground_->setUniformValue("uCellsPerUnit", static_cast<float>(lodView_.CellsPerUnit));
  ground_->setUniformValue("uHeightScale",
                           static_cast<float>(exaggeration_ / aerial_camera::CellWidth));
  ground_->setUniformValue("uHigh", data_->Side - 1);
  SetVector(*ground_, "uSun", sun);
  SetColour(*ground_, "uSunColour", data_->Sunlight);
  SetColour(*ground_, "uSky", data_->Sky);
  ground_->setUniformValue("uHazeStart", static_cast<float>(kHazeStart));
  ground_->setUniformValue("uHazeSpan", static_cast<float>(kHazeSpan));
  ground_->setUniformValueArray("uSlopeOfCode", slopeOfCode_.data(),
                                 static_cast<int>(slopeOfCode_.size()), 1);
  ground_->setUniformValue("uHeights", 0);
  ground_->setUniformValue("uColours", 1);
  ground_->setUniformValue("uSurface", 2);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, drawnSet_.Heights);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, drawnSet_.Colours);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, drawnSet_.Surface);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, patchBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)),
               instances.data(), GL_STREAM_DRAW);
  if (patches_ > 0)
    glDrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_SHORT, nullptr, patches_);
  glBindVertexArray(0);

  // The sky where no ground is: cleared to its colour, and the sun's glow drawn last at the far
  // plane, so that the depth test leaves out every pixel of ground. The glow's fan covers its cone
  // (drawn plainly, the whole half of the sky toward the sun).
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  sky_->bind();
  sky_->setUniformValue("uViewProjection", ToQt(viewProjection));
  SetVector(*sky_, "uEye", camera_.Position);
  SetVector(*sky_, "uSun", sun);
  SetColour(*sky_, "uSunColour", data_->Sunlight);
  SetColour(*sky_, "uSky", data_->Sky);
  sky_->setUniformValue("uDiscCos", static_cast<float>(std::cos(kDiscAngle)));
  sky_->setUniformValue("uGlowCos", static_cast<float>(std::cos(kGlowAngle)));
  sky_->setUniformValue("uGlowTan",
                        static_cast<float>(plainDrawing_ ? 1e4 : std::tan(kGlowAngle)));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLE_FAN, 0, kGlowSides + 2);

  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
}

QImage TerrainView::renderImage(QSize size) {
  if (!ready_ || size.isEmpty() || size.width() > MaxImageWidth || size.height() > MaxImageHeight)
    return {};
  makeCurrent();
  if (incoming_) continueUpload(-1);  // the whole of a land on its way
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::Depth);
  QOpenGLFramebufferObject target(size, format);
  if (!target.isValid()) {
    doneCurrent();
    return {};
  }
  target.bind();
  const double saved = lodTolerance_;
  drawScene(size.width(), size.height());
  lodTolerance_ = saved;
  target.release();
  QImage image = target.toImage().convertToFormat(QImage::Format_RGB32);
  doneCurrent();
  return image;
}

QImage TerrainView::grabFrame() {
  if (!ready_ || !isExposed()) return {};
  makeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  paintGL();
  // The window's back buffer as drawn, before a swap leaves it undefined.
  return grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

double TerrainView::depthAt(QPointF pixel, TVec3* ray) const {
  const TVec3 r = PixelRay(camera_, width(), height(), pixel.x(), pixel.y());
  if (ray) *ray = r;
  const std::optional<double> hit = GroundHit(ground(), camera_.Position, r, kFar, 0.5);
  return hit ? *hit : kFallbackDepth;
}

void TerrainView::mousePressEvent(QMouseEvent* event) {
  if (dragButton_ != Qt::NoButton) return;
  dragButton_ = event->button();
  dragFrom_ = event->position();
  if (dragButton_ == Qt::LeftButton) {
    TVec3 ray;
    const double depth = depthAt(QPointF(width() / 2.0, height() / 2.0), &ray);
    pivot_ = camera_.Position + ray * depth;
  } else {
    panDepth_ = depthAt(event->position());
  }
  event->accept();
}

void TerrainView::mouseMoveEvent(QMouseEvent* event) {
  if (dragButton_ == Qt::NoButton) return;
  const QPointF d = event->position() - dragFrom_;
  dragFrom_ = event->position();
  if (dragButton_ == Qt::LeftButton)
    Orbit(camera_, pivot_, -d.x() * 0.006, -d.y() * 0.006);
  else
    Pan(camera_, d.x(), d.y(), panDepth_, width());
  moved();
}

void TerrainView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == dragButton_) dragButton_ = Qt::NoButton;
}

void TerrainView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  TVec3 ray;
  const double depth = depthAt(event->position(), &ray);
  // A notch in comes a fifth of the way to what is under the cursor; a notch out goes back as far.
  ZoomToward(camera_, ray, depth,
             notches > 0 ? 1 - std::pow(0.8, notches) : 1 - std::pow(1.25, -notches));
  moved();
  event->accept();
}

void TerrainView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Home: goHome(); return;
    case Qt::Key_W:
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Q:
    case Qt::Key_E:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (!event->isAutoRepeat()) {
        keys_.insert(event->key());
        if (!flyTimer_.isActive()) {
          flyClock_.start();
          flyTimer_.start();
          fly();
        }
      }
      event->accept();
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      emit focusLeaves(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
      event->accept();
      return;
    default: QOpenGLWindow::keyPressEvent(event);
  }
}

void TerrainView::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  keys_.remove(event->key());
  if (keys_.isEmpty()) flyTimer_.stop();
}

void TerrainView::focusOutEvent(QFocusEvent* event) {
  keys_.clear();
  flyTimer_.stop();
  dragButton_ = Qt::NoButton;
  QOpenGLWindow::focusOutEvent(event);
}

void TerrainView::fly() {
  const double seconds = std::clamp(flyClock_.restart() / 1000.0, 1.0 / 120, 0.1);
  // Faster high above the land, slower near it: world units a second.
  const double speed = 8.0 + 1.5 * std::max(0.0, clearance().value_or(20.0));
  const double step = speed * seconds;
  double forward = 0, right = 0, up = 0;
  if (keys_.contains(Qt::Key_W) || keys_.contains(Qt::Key_Up)) forward += step;
  if (keys_.contains(Qt::Key_S) || keys_.contains(Qt::Key_Down)) forward -= step;
  if (keys_.contains(Qt::Key_D) || keys_.contains(Qt::Key_Right)) right += step;
  if (keys_.contains(Qt::Key_A) || keys_.contains(Qt::Key_Left)) right -= step;
  if (keys_.contains(Qt::Key_E)) up += step;
  if (keys_.contains(Qt::Key_Q)) up -= step;
  Fly(camera_, forward, right, up);
  moved();
}

}  // namespace orvane::ui
