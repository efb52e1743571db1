#include "ui/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <type_traits>
#include <vector>

#include "export/formats.h"
#include "export/region.h"
#include "export/units.h"
#include "ui/app_identity.h"

namespace orvane::ui {

namespace {

constexpr const char* ChoicesGroup = "export";

// The formats a list offers, from the format table: the rows with words.
template <typename TFormat, std::size_t N>
std::vector<exports::TFormatRow<TFormat>> Offered(const exports::TFormatRow<TFormat> (&rows)[N]) {
  std::vector<exports::TFormatRow<TFormat>> offered;
  for (const auto& row : rows)
    if (row.Text != nullptr) offered.push_back(row);
  return offered;
}
const auto HeightmapKinds = Offered(exports::HeightmapFormats);
const auto MeshKinds = Offered(exports::MeshFormats);

// The tile counts the list offers: whole, then each count a side may be cut into.
std::vector<int> TileChoices() {
  std::vector<int> counts{1};
  counts.insert(counts.end(), std::begin(exports::TileCounts), std::end(exports::TileCounts));
  return counts;
}
const std::vector<int> TileCounts = TileChoices();

std::string FilePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

template <typename TKinds, typename TFormat>
int IndexOf(const TKinds& kinds, TFormat format) {
  for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i)
    if (kinds[i].Format == format) return i;
  return 0;
}

QComboBox* Combo(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  return combo;
}

QCheckBox* Check(const char* name, const QString& text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Every choice the dialog remembers between runs, with its key: the same keys read and written.
template <typename TVisit>
void EachRemembered(TExportChoices& c, TVisit&& visit) {
  visit("pictures", c.Pictures);
  visit("picturesAsBmp", c.PicturesAsBmp);
  visit("heightmap", c.Heightmap);
  visit("heightmapFormat", c.HeightmapFormat);
  visit("sidecar", c.Sidecar);
  visit("masks", c.Masks);
  visit("normals", c.Normals);
  visit("normalsDirectX", c.NormalsDirectX);
  visit("mesh", c.Mesh);
  visit("meshFormat", c.MeshFormat);
  visit("meshStep", c.MeshStep);
  visit("tiles", c.Tiles);
  visit("cellSize", c.CellSize);
  visit("heightScale", c.HeightScale);
}

}  // namespace

static QString Extension(const char* extension) { return QString::fromLatin1(extension); }

QStringList TExportChoices::PictureFiles() const {
  if (!Pictures) return {};
  const QString suffix = Extension(
      exports::RowOf(exports::PictureFormats, PicturesAsBmp ? TPictureFormat::Bmp : TPictureFormat::Png).Extension);
  return {Base + QStringLiteral("-satellite") + suffix, Base + QStringLiteral("-aerial") + suffix};
}

session::TRequest TExportChoices::Request(int side) const {
  session::TRequest request;
  if (Pictures) {
    const TPictureFormat format = PicturesAsBmp ? TPictureFormat::Bmp : TPictureFormat::Png;
    const QStringList pictures = PictureFiles();
    request.Satellite = session::TView{FilePath(pictures[0]), format, {}};
    request.Aerial = session::TView{FilePath(pictures[1]), format, {}};
  }
  exports::TExportRequest& exports = request.Exports;
  if (Heightmap) {
    exports.Heightmap = FilePath(Base + QStringLiteral("-height") +
                                 Extension(exports::RowOf(exports::HeightmapFormats, HeightmapFormat).Extension));
    exports.HeightmapFormat = HeightmapFormat;
    exports.Sidecar = Sidecar;
  }
  if (Masks) exports.MasksPrefix = FilePath(Base);
  if (Normals) exports.Normals = FilePath(Base + QStringLiteral("-normals") + Extension(exports::NormalsExtension));
  exports.NormalConvention = NormalsDirectX ? exports::TNormalConvention::DirectX : exports::TNormalConvention::OpenGl;
  if (Mesh) {
    exports.Mesh = FilePath(Base + QStringLiteral("-mesh") + Extension(exports::RowOf(exports::MeshFormats, MeshFormat).Extension));
    exports.MeshFormat = MeshFormat;
    exports.MeshStep = MeshStep;
  }
  exports.Tiles = Tiles;
  exports.Units = exports::TUnits{CellSize, HeightScale > 0 ? HeightScale : exports::DefaultHeightScale(side, CellSize)};
  return request;
}

ExportDialog::ExportDialog(const QString& base, int side, QWidget* parent) : QDialog(parent), side_(side) {
  setObjectName(QStringLiteral("dlgExport"));
  setWindowTitle(QStringLiteral("Export"));

  name_ = new QLineEdit(base, this);
  name_->setObjectName(QStringLiteral("edExportName"));
  name_->setMinimumWidth(320);
  browseButton_ = new QPushButton(QStringLiteral("&Browse..."), this);
  browseButton_->setObjectName(QStringLiteral("btExportBrowse"));
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(name_, 1);
  nameRow->addWidget(browseButton_);

  pictures_ = Check("cbExportPictures", QStringLiteral("&Satellite and aerial pictures"), this);
  pictureFormat_ = Combo("cmbExportPictureFormat", this);
  pictureFormat_->addItems({QStringLiteral("PNG"), QStringLiteral("BMP")});
  heightmap_ = Check("cbExportHeightmap", QStringLiteral("&Heightmap"), this);
  heightmapFormat_ = Combo("cmbExportHeightmapFormat", this);
  for (const auto& kind : HeightmapKinds) heightmapFormat_->addItem(QString::fromLatin1(kind.Text));
  sidecar_ = Check("cbExportSidecar", QStringLiteral("with a sidecar (.&json)"), this);
  masks_ = Check("cbExportMasks",
                 QStringLiteral("Cover &masks (rock, grass, trees, sand, snow, water; river, lake and drainage when the map has them)"),
                 this);
  normals_ = Check("cbExportNormals", QStringLiteral("N&ormal map"), this);
  convention_ = Combo("cmbExportNormalsConvention", this);
  convention_->addItems({QStringLiteral("OpenGL (green up)"), QStringLiteral("DirectX (green down)")});
  mesh_ = Check("cbExportMesh", QStringLiteral("Mesh (&3D)"), this);
  meshFormat_ = Combo("cmbExportMeshFormat", this);
  for (const auto& kind : MeshKinds) meshFormat_->addItem(QString::fromLatin1(kind.Text));
  meshStep_ = new QSpinBox(this);
  meshStep_->setObjectName(QStringLiteral("spExportMeshStep"));
  meshStep_->setRange(1, 64);
  meshStep_->setPrefix(QStringLiteral("every "));
  meshStep_->setSuffix(QStringLiteral(" cells"));
  meshStep_->setSpecialValueText(QStringLiteral("every cell"));

  auto* what = new QGridLayout;
  what->addWidget(pictures_, 0, 0);
  what->addWidget(pictureFormat_, 0, 1);
  what->addWidget(heightmap_, 1, 0);
  what->addWidget(heightmapFormat_, 1, 1);
  what->addWidget(sidecar_, 1, 2);
  what->addWidget(masks_, 2, 0, 1, 3);
  what->addWidget(normals_, 3, 0);
  what->addWidget(convention_, 3, 1);
  what->addWidget(mesh_, 4, 0);
  what->addWidget(meshFormat_, 4, 1);
  what->addWidget(meshStep_, 4, 2);

  tiles_ = Combo("cmbExportTiles", this);
  for (int count : TileCounts) tiles_->addItem(count == 1 ? QStringLiteral("no, whole") : QStringLiteral("%1 x %1 tiles").arg(count));
  cellSize_ = new QDoubleSpinBox(this);
  cellSize_->setObjectName(QStringLiteral("spExportCellSize"));
  cellSize_->setRange(0.001, 100000);
  cellSize_->setDecimals(3);
  cellSize_->setSuffix(QStringLiteral(" m"));
  heightScale_ = new QDoubleSpinBox(this);
  heightScale_->setObjectName(QStringLiteral("spExportHeightScale"));
  heightScale_->setRange(0, 1000000);
  heightScale_->setDecimals(3);
  heightScale_->setSuffix(QStringLiteral(" m"));
  heightScale_->setSpecialValueText(
      QStringLiteral("as the aerial view (%1 m)").arg(exports::DefaultHeightScale(side, 1), 0, 'f', 1));
  auto* units = new QFormLayout;
  units->addRow(QStringLiteral("Cut heightmaps, masks and normals into &tiles:"), tiles_);
  units->addRow(QStringLiteral("Cell size:"), cellSize_);
  units->addRow(QStringLiteral("Height 65535 stands for:"), heightScale_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  okButton_ = buttons->button(QDialogButtonBox::Ok);
  okButton_->setObjectName(QStringLiteral("btExportOK"));
  okButton_->setText(QStringLiteral("&Export"));
  okButton_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("&Name (each file adds its own ending):"), this));
  static_cast<QLabel*>(layout->itemAt(0)->widget())->setBuddy(name_);
  layout->addLayout(nameRow);
  layout->addLayout(what);
  layout->addLayout(units);
  layout->addWidget(buttons);

  connect(browseButton_, &QPushButton::clicked, this, &ExportDialog::browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
  for (QCheckBox* box : {pictures_, heightmap_, normals_, mesh_, masks_})
    connect(box, &QCheckBox::toggled, this, &ExportDialog::updateEnabled);

  // The last choices, the name aside.
  // The last choices, the name aside; the widgets hold what was remembered to their ranges.
  TExportChoices last;
  last.Base = base;
  TAppSettings remembered;
  remembered.beginGroup(QString::fromLatin1(ChoicesGroup));
  EachRemembered(last, [&](const char* key, auto& field) {
    using T = std::decay_t<decltype(field)>;
    const QVariant value = remembered.value(QString::fromLatin1(key));
    if (!value.isValid()) return;
    if constexpr (std::is_enum_v<T>)
      field = static_cast<T>(value.toInt());
    else
      field = value.value<T>();
  });
  setChoices(last);
}

TExportChoices ExportDialog::choices() const {
  TExportChoices c;
  c.Base = name_->text().trimmed();
  c.Pictures = pictures_->isChecked();
  c.PicturesAsBmp = pictureFormat_->currentIndex() == 1;
  c.Heightmap = heightmap_->isChecked();
  c.HeightmapFormat = HeightmapKinds[std::max(0, heightmapFormat_->currentIndex())].Format;
  c.Sidecar = sidecar_->isChecked();
  c.Masks = masks_->isChecked();
  c.Normals = normals_->isChecked();
  c.NormalsDirectX = convention_->currentIndex() == 1;
  c.Mesh = mesh_->isChecked();
  c.MeshFormat = MeshKinds[std::max(0, meshFormat_->currentIndex())].Format;
  c.MeshStep = meshStep_->value();
  c.Tiles = TileCounts[std::max(0, tiles_->currentIndex())];
  c.CellSize = cellSize_->value();
  c.HeightScale = heightScale_->value();
  return c;
}

void ExportDialog::setChoices(const TExportChoices& c) {
  name_->setText(c.Base);
  pictures_->setChecked(c.Pictures);
  pictureFormat_->setCurrentIndex(c.PicturesAsBmp ? 1 : 0);
  heightmap_->setChecked(c.Heightmap);
  heightmapFormat_->setCurrentIndex(IndexOf(HeightmapKinds, c.HeightmapFormat));
  sidecar_->setChecked(c.Sidecar);
  masks_->setChecked(c.Masks);
  normals_->setChecked(c.Normals);
  convention_->setCurrentIndex(c.NormalsDirectX ? 1 : 0);
  mesh_->setChecked(c.Mesh);
  meshFormat_->setCurrentIndex(IndexOf(MeshKinds, c.MeshFormat));
  meshStep_->setValue(c.MeshStep);
  int tiles = 0;
  for (int i = 0; i < static_cast<int>(TileCounts.size()); ++i)
    if (TileCounts[i] == c.Tiles) tiles = i;
  tiles_->setCurrentIndex(tiles);
  cellSize_->setValue(c.CellSize);
  heightScale_->setValue(c.HeightScale);
  updateEnabled();
}

void ExportDialog::accept() {
  const TExportChoices c = choices();
  QString refusal;
  if (c.Base.isEmpty() || QFileInfo(c.Base).fileName().isEmpty())
    refusal = QStringLiteral("Please give the files a name.");
  else if (!QFileInfo(QFileInfo(c.Base).absolutePath()).isDir())
    refusal = QStringLiteral("There is no folder %1.").arg(QDir::toNativeSeparators(QFileInfo(c.Base).absolutePath()));
  else if (c.Request(side_).Empty())
    refusal = QStringLiteral("Please choose something to export.");
  if (!refusal.isEmpty()) {
    QMessageBox::warning(this, windowTitle(), refusal);
    return;
  }
  TExportChoices remember = c;
  TAppSettings remembered;
  remembered.beginGroup(QString::fromLatin1(ChoicesGroup));
  EachRemembered(remember, [&](const char* key, auto& field) {
    if constexpr (std::is_enum_v<std::decay_t<decltype(field)>>)
      remembered.setValue(QString::fromLatin1(key), static_cast<int>(field));
    else
      remembered.setValue(QString::fromLatin1(key), field);
  });
  QDialog::accept();
}

void ExportDialog::browse() {
  QFileDialog dialog(this, QStringLiteral("Export To"), QFileInfo(name_->text()).absolutePath());
  dialog.setObjectName(QStringLiteral("dlgFile"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(QFileInfo(name_->text()).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // A name chosen with an extension gives the files' common name without it.
  const QFileInfo chosen(dialog.selectedFiles().first());
  name_->setText(QDir(chosen.absolutePath()).filePath(chosen.suffix().isEmpty() ? chosen.fileName() : chosen.completeBaseName()));
}

void ExportDialog::updateEnabled() {
  pictureFormat_->setEnabled(pictures_->isChecked());
  heightmapFormat_->setEnabled(heightmap_->isChecked());
  sidecar_->setEnabled(heightmap_->isChecked());
  convention_->setEnabled(normals_->isChecked());
  meshFormat_->setEnabled(mesh_->isChecked());
  meshStep_->setEnabled(mesh_->isChecked());
  tiles_->setEnabled(heightmap_->isChecked() || masks_->isChecked() || normals_->isChecked());
}

}  // namespace orvane::ui
