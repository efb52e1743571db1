// The preview's 3D view: the map as a lit surface under the sky, seen from a camera the user flies
// (drag with the left button to orbit, the right or middle button to pan, the wheel to zoom toward the
// cursor, W A S D / arrows and Q E to fly, Home to go back to the aerial picture's camera). The
// ground is drawn with a level of detail (terrain_lod.h) from textures of the map's heights and
// unlit colours (terrain_mesh.h), which the preview's thread prepares; this view only uploads them.
//
// The view is a window of its own (QOpenGLWindow), placed in the tab by
// QWidget::createWindowContainer: it draws straight into its window, where a QOpenGLWidget draws
// into a framebuffer that Qt then composes into the top-level window's picture each frame (with
// software OpenGL a read back and a copy of the whole window: most of an empty frame's time).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWindow>
#include <QSet>
#include <QTimer>

#include "ui/terrain_camera.h"
#include "ui/terrain_lod.h"
#include "ui/terrain_mesh.h"

class QOpenGLShaderProgram;

namespace orvane::ui {

// The OpenGL version the view asks for, and whether this system can give it (a probe context); the
// reason if not.
QSurfaceFormat TerrainViewFormat();
bool CanDrawTerrain(QString* reason = nullptr);

// Object name "glTerrain". Shown through a window container (TerrainTab, or the frame log's).
class TerrainView : public QOpenGLWindow, protected QOpenGLExtraFunctions {
  Q_OBJECT

 public:
  static constexpr double MinExaggeration = 1.0;
  static constexpr double MaxExaggeration = 4.0;
  static constexpr int MaxImageWidth = 4096;
  static constexpr int MaxImageHeight = 2160;

  TerrainView();
  ~TerrainView() override;

  // The land to show. Its textures are filled a part each frame (kUploadBudgetMs), so that a large
  // map does not hold the window; the land before stays on the screen until the new one is whole.
  // The camera stays where it is, except for the first land, which starts at the aerial picture's
  // camera (or the camera given by setCamera before it).
  void setTerrain(std::shared_ptr<const TTerrainData> data);
  // The land drawn, and whether a newer one is on its way to the screen.
  const TTerrainData* terrain() const { return data_.get(); }
  bool landPending() const { return incoming_ != nullptr; }

  const TTerrainCamera& camera() const { return camera_; }
  void setCamera(const TTerrainCamera& camera);
  // Back to the aerial picture's camera.
  void goHome();
  TTerrainCamera homeCamera() const;

  double exaggeration() const { return exaggeration_; }
  void setExaggeration(double exaggeration);

  // The current view drawn offscreen at `size` (at most MaxImageWidth x MaxImageHeight); a null
  // image when it cannot be drawn.
  QImage renderImage(QSize size);
  // A frame drawn as paintGL draws it, read back before it is shown (tests and the frame log's
  // screenshots); a null image before the view is on the screen.
  QImage grabFrame();

  // The triangles a frame draws at most: the tolerance rises above ErrorPixels where more would
  // be needed. One budget for every map: a 1025 map needs about 100 000 at ErrorPixels around the
  // orbit (135 000 at most); a 4097 map about 135 000, 157 000 from the start and up to 274 000
  // looking across its roughest part. The budget caps what such a view costs (two to two and a
  // half times the median frame's time).
  static constexpr int TriangleBudget = 280'000;
  // Another budget (the frame log compares budgets); TriangleBudget by default.
  void setTriangleBudget(int triangles) {
    triangleBudget_ = triangles;
    requestFrame();
  }

  // What the last frame drew, the screen-space error it allowed and the error of what it drew
  // (LodErrorPixels), in pixels.
  int patchesDrawn() const { return patches_; }
  int trianglesDrawn() const { return patches_ * TrianglesPerPatch; }
  double toleranceUsed() const { return lodView_.Tolerance; }
  double errorPixels() const { return errorPixels_; }
  std::uint64_t framesDrawn() const { return frames_; }
  // Whether the last frame left out the triangles facing away (UndersideInView).
  bool facesAwayLeftOut() const { return culled_; }
  // Drawn the plain way (tests): every triangle of the patches facing either way in the order
  // chosen, and the sky's shading over all the sky toward the sun; the same picture as drawn
  // normally (TestView3D::TheQuickFrameDrawsWhatThePlainOneDraws), only slower.
  void setPlainDrawing(bool plain) {
    plainDrawing_ = plain;
    requestFrame();
  }
  // The camera's height above the ground below it (world units), if it is over the map.
  std::optional<double> clearance() const;

  // Asks for a frame, drawn as soon as the event loop comes round to it. (QWindow::requestUpdate,
  // which update() calls, first waits 5 ms for more requests: at 30 frames a second a sixth of the
  // frame, with the processor idle.) Requests before the frame is drawn make one frame.
  void requestFrame();

 signals:
  void frameDrawn();
  // A new land is whole on the screen.
  void landShown();
  void cameraMoved();
  // Tab (forward) or Shift+Tab was pressed: the keyboard should go to the next or previous control
  // (a window in a container has no place in the widgets' focus chain).
  void focusLeaves(bool forward);

 protected:
  bool event(QEvent* event) override;
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct TTextureSet {
    unsigned Heights = 0, Colours = 0, Surface = 0;
  };
  // Rows of one texture level still to be filled; or, with Level -1, a texture's storage to make
  // (Format the internal format, Type the number of levels).
  struct TUploadJob {
    unsigned Texture;
    int Level;
    int Side;
    unsigned Format, Type;
    int TexelBytes;
    const void* Texels;
  };
  void releaseTextures(TTextureSet& set);
  void startUpload();
  // Fills the incoming land's textures for about `budgetMs` (all of them when negative); true when
  // the new land has replaced the old.
  bool continueUpload(qint64 budgetMs);
  void drawScene(int width, int height);
  void moved();
  void fly();
  TGroundHeight ground() const;
  // What the ray through a pixel meets first, as a distance; a fallback distance when nothing.
  double depthAt(QPointF pixel, TVec3* ray = nullptr) const;

  std::shared_ptr<const TTerrainData> data_;      // drawn
  std::shared_ptr<const TTerrainData> incoming_;  // on its way
  bool restartUpload_ = false;
  TTextureSet drawnSet_, incomingSet_;
  std::vector<TUploadJob> jobs_;
  int jobRow_ = 0;
  bool cameraSet_ = false;
  TTerrainCamera camera_;
  double exaggeration_ = 1.0;
  TLodView lodView_;
  double lodTolerance_ = ErrorPixels;  // the last frame's, above ErrorPixels when the budget asked
  double errorPixels_ = 0;
  int triangleBudget_ = TriangleBudget;

  bool ready_ = false;  // initializeGL succeeded
  bool plainDrawing_ = false;
  bool culled_ = false;
  std::unique_ptr<QOpenGLShaderProgram> ground_;
  std::unique_ptr<QOpenGLShaderProgram> sky_;
  unsigned vao_ = 0, gridBuffer_ = 0, indexBuffer_ = 0, patchBuffer_ = 0, skyVao_ = 0;
  int indexCount_ = 0;
  std::array<float, 256> slopeOfCode_{};  // DecodeSlope of each byte, for the ground's shader

  int patches_ = 0;
  std::uint64_t frames_ = 0;
  bool framePosted_ = false;  // a frame asked for by requestFrame and not drawn yet

  Qt::MouseButton dragButton_ = Qt::NoButton;
  QPointF dragFrom_;
  TVec3 pivot_;
  double panDepth_ = 0;
  QSet<int> keys_;
  QTimer flyTimer_;
  QElapsedTimer flyClock_;
};

}  // namespace orvane::ui
