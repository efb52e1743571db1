/*
 * Builds the export dialog, reads its widgets into a plain set of choices and turns those into the
 * request the exporter takes. The constructor makes the widgets, loads the remembered choices and
 * hands them to setChoices, which ends in updateEnabled. accept goes the other way: it reads the
 * widgets through choices, refuses what does not fit, and only then stores the choices and closes.
 * The lists of formats, tile counts and sizes are built once at file scope and fill the boxes in
 * the same order, because rows are turned back into values by index.
 */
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
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <type_traits>
#include <vector>

#include "export/formats.h"
#include "export/region.h"
#include "export/units.h"
#include "ui/app_identity.h"

namespace orvane::ui {

namespace {

// The constructor reads this settings group and accept writes it; under another name the
// remembered choices would not be found.
constexpr const char* ChoicesGroup = "export";
// The engine box's Blender row: the first row is the files chosen one by one.
constexpr int BlenderIndex = static_cast<int>(exports::TEngine::Blender) + 1;

// The formats a list offers, from the format table: the rows with words.
template <typename TFormat, std::size_t N>
std::vector<exports::TFormatRow<TFormat>> Offered(const exports::TFormatRow<TFormat> (&rows)[N]) {
  std::vector<exports::TFormatRow<TFormat>> offered;
  // Rows without words are skipped, so a box's row counts within this shorter list and may differ
  // from the row of the format table.
  for (const auto& row : rows)
    if (row.Text != nullptr) offered.push_back(row);
  return offered;
}
// These lists fill the boxes and are indexed by the box's current row in choices, so the two must
// not be filtered or sorted apart.
const auto HeightmapKinds = Offered(exports::HeightmapFormats);
const auto MeshKinds = Offered(exports::MeshFormats);

// The tile counts the list offers: whole, then each count a side may be cut into.
std::vector<int> TileChoices() {
  // The leading 1 is the whole, uncut map; it must stay first, since setChoices falls back to row
  // 0 for a count that is not listed.
  std::vector<int> counts{1};
  counts.insert(counts.end(), std::begin(exports::TileCounts), std::end(exports::TileCounts));
  return counts;
}
const std::vector<int> TileCounts = TileChoices();

// The export sizes the list offers beside the map's own, smallest first, with the engines that
// want them: Unreal's recommended sides (export/engines.h's UnrealSize) and the powers of two plus
// one that Unity and Godot take. Any other size from 33 to 8193 may be typed.
struct TSizeChoice {
  int Size;
  const char* For;
};
std::vector<TSizeChoice> SizeChoices() {
  std::vector<TSizeChoice> sizes;
  // Sizes for Unreal, none of which is a power of two plus one, so no size is listed twice.
  for (int size : {505, 1009, 2017, 4033, 8129}) sizes.push_back({size, "Unreal"});
  // Doubling less one keeps the form 2^n + 1: 33 gives 65, 65 gives 129, and so on up to 8193.
  for (int size = exports::ExportSizeMin; size <= exports::ExportSizeMax; size = 2 * size - 1)
    sizes.push_back({size, "Unity, Godot"});
  std::sort(sizes.begin(), sizes.end(),
            [](const TSizeChoice& a, const TSizeChoice& b) { return a.Size < b.Size; });
  return sizes;
}
// Entry i stands in row i + 1 of the size box, because the map's own size takes row 0.
const std::vector<TSizeChoice> ExportSizes = SizeChoices();

// The box shows this text and SizeNamed compares against it, so both take it from here.
QString OwnSizeText() { return QStringLiteral("the map's own"); }

// The size a text of the size list names: 0 for the map's own (or nothing), the whole number it
// starts with when that lies in 33..8193, else -1.
int SizeNamed(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed == OwnSizeText()) return 0;
  // The number must be followed by a space, a bracket or the end: "2017 (Unreal)" and "2017" both
  // give 2017, while "20x17" does not match. Six digits do not match either, which also keeps
  // toInt far from overflow. A match outside the limits, such as 12 or 9000, gives -1 as well.
  static const QRegularExpression number(QStringLiteral("^(\\d{1,5})(?:\\s|\\(|$)"));
  const QRegularExpressionMatch match = number.match(trimmed);
  if (!match.hasMatch()) return -1;
  const int size = match.captured(1).toInt();
  return size >= exports::ExportSizeMin && size <= exports::ExportSizeMax ? size : -1;
}

// Unity and Godot read heightmaps of 2^n + 1 a side only.
bool TakesPowerOfTwoPlusOne(std::optional<exports::TEngine> engine) {
  // An empty optional equals no engine, so files chosen one by one are not held to this rule.
  return engine == exports::TEngine::Unity || engine == exports::TEngine::Godot;
}

// Converts to the 8-bit encoding Qt uses for file names; each path and prefix that goes into the
// request passes through here.
std::string FilePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

template <typename TKinds, typename TFormat>
int IndexOf(const TKinds& kinds, TFormat format) {
  // A format that is not in the list gives row 0. This also catches a remembered number that no
  // longer names an offered format, since the constructor casts it to the enum unchecked.
  for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i)
    if (kinds[i].Format == format) return i;
  return 0;
}

// The parent owns the box and deletes it, so the members hold plain pointers.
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

// The engine remembered as its number, -1 (or any other number) for none.
std::optional<exports::TEngine> EngineOf(int number) {
  // Compares with the known engines instead of casting, so a stored number that fits none of them
  // cannot become an invalid engine.
  for (const exports::TEngine engine : exports::Engines)
    if (static_cast<int>(engine) == number) return engine;
  return std::nullopt;
}

// Every choice the dialog remembers between runs, with its key: the same keys read and written.
template <typename TVisit>
void EachRemembered(ExportChoices& c, TVisit&& visit) {
  // The fields have different types, so visit must be a generic callable; they are passed by
  // reference because the constructor writes through them. The base is left out on purpose of the
  // dialog, which gets it anew each time. A field added to the choices is forgotten between runs
  // unless it is added here.
  visit("engine", c.engine);
  visit("pictures", c.pictures);
  visit("picturesAsBmp", c.picturesAsBmp);
  visit("heightmap", c.heightmap);
  visit("heightmapFormat", c.heightmapFormat);
  visit("sidecar", c.sidecar);
  visit("masks", c.masks);
  visit("normals", c.normals);
  visit("normalsDirectX", c.normalsDirectX);
  visit("mesh", c.mesh);
  visit("meshFormat", c.meshFormat);
  visit("meshStep", c.meshStep);
  visit("finalHeights", c.finalHeights);
  visit("albedo", c.albedo);
  visit("albedoTrees", c.albedoTrees);
  visit("trees", c.trees);
  visit("meshError", c.meshError);
  visit("tiles", c.tiles);
  visit("exportSize", c.exportSize);
  visit("cellSize", c.cellSize);
  visit("heightScale", c.heightScale);
}

}  // namespace

static QString Extension(const char* extension) { return QString::fromLatin1(extension); }

QStringList ExportChoices::pictureFiles() const {
  if (!pictures) return {};
  const QString suffix =
      Extension(exports::RowOf(exports::PictureFormats,
                               picturesAsBmp ? TPictureFormat::Bmp : TPictureFormat::Png)
                    .Extension);
  // The order counts: exportRequest takes the first name for the satellite view and the second for
  // the aerial one.
  return {base + QStringLiteral("-satellite") + suffix, base + QStringLiteral("-aerial") + suffix};
}

session::TRequest ExportChoices::exportRequest(int side) const {
  session::TRequest request;
  if (pictures) {
    const TPictureFormat format = picturesAsBmp ? TPictureFormat::Bmp : TPictureFormat::Png;
    // The list surely holds two names here, because pictures is set; without it the list would be
    // empty and the indexing below invalid.
    const QStringList names = pictureFiles();
    request.Satellite = session::TView{FilePath(names[0]), format, {}};
    request.Aerial = session::TView{FilePath(names[1]), format, {}};
  }
  // The size, units and tiles are filled in before the files, and the settings that hold for any
  // set after them. A size of 0 or -1 leaves the request's size unset; accept refuses -1 before it
  // asks for a request.
  exports::TExportRequest& exports = request.Exports;
  exports.Tiles = tiles;
  // Before the engine's files, which keep a size asked for (Unreal's nearest is its default).
  if (exportSize > 0) exports.ExportSize = exportSize;
  // Before the engine, whose mesh bound follows the units.
  exports.Units = exports::TUnits{
      cellSize, heightScale > 0 ? heightScale : exports::DefaultHeightScale(side, cellSize)};
  // With an engine the one-by-one choices are passed over entirely, so ticks left in the greyed
  // boxes add no files.
  if (engine)
    exports::ApplyEngine(*engine, FilePath(base), side, exports);
  else
    ownChoices(exports);
  // The size is of the images: none chosen, nothing to resize.
  if (!exports.Heightmap && !exports.MasksPrefix && !exports.Normals && !exports.Albedo &&
      !exports.SplatPrefix)
    exports.ExportSize.reset();
  // The mesh chosen or Blender's, simplified.
  if (exports.Mesh && meshError > 0) exports.MeshError = meshError;
  // The tree list belongs to no engine's set, so it is added in either case, as are the two
  // settings after it.
  if (trees)
    exports.Trees = FilePath(
        base + QStringLiteral("-trees") +
        Extension(
            exports::RowOf(exports::TreeListFormats, exports::TTreeListFormat::Csv).Extension));
  exports.Heights = finalHeights ? exports::THeightLayer::Final : exports::THeightLayer::Ground;
  exports.AlbedoTrees = albedoTrees ? exports::TTreeColours::With : exports::TTreeColours::Without;
  return request;
}

// Fills in the files for the ticked boxes; an unticked one leaves its path unset, which
// exportRequest then reads as not wanted when it decides whether an image size is needed.
void ExportChoices::ownChoices(exports::TExportRequest& exports) const {
  if (heightmap) {
    exports.Heightmap =
        FilePath(base + QStringLiteral("-height") +
                 Extension(exports::RowOf(exports::HeightmapFormats, heightmapFormat).Extension));
    exports.HeightmapFormat = heightmapFormat;
    exports.Sidecar = sidecar;
  }
  // A prefix and not a file name, since one tick gives several files: "maps/island" leads to
  // maps/island-rock.png and its fellows.
  if (masks) exports.MasksPrefix = FilePath(base);
  if (normals)
    exports.Normals =
        FilePath(base + QStringLiteral("-normals") + Extension(exports::NormalsExtension));
  exports.NormalConvention =
      normalsDirectX ? exports::TNormalConvention::DirectX : exports::TNormalConvention::OpenGl;
  if (mesh) {
    exports.Mesh = FilePath(base + QStringLiteral("-mesh") +
                            Extension(exports::RowOf(exports::MeshFormats, meshFormat).Extension));
    exports.MeshFormat = meshFormat;
    // The step is for the full grid only. With a bound of 0.5 m and a step of 4, the 4 is dropped
    // here and exportRequest sets the bound.
    if (meshError <= 0) exports.MeshStep = meshStep;
  }
  if (albedo)
    exports.Albedo =
        FilePath(base + QStringLiteral("-albedo") + Extension(exports::AlbedoExtension));
}

ExportDialog::ExportDialog(const QString& base, int side, QWidget* parent)
    : QDialog(parent), side_(side) {
  setObjectName(QStringLiteral("exportDialog"));
  setWindowTitle(QStringLiteral("Export"));

  engine_ = Combo("engineBox", this);
  // Row 0 is no engine. The rows after it must follow exports::Engines, which choices indexes with
  // the row less one, and the enum's numbers, to which setChoices adds one.
  engine_->addItem(QStringLiteral("the files chosen below"));
  engine_->addItem(QStringLiteral("Unity: raw heights, RGBA splat pairs, albedo"));
  engine_->addItem(QStringLiteral("Unreal: 16-bit PNG at its size, one weightmap a layer"));
  engine_->addItem(QStringLiteral("Godot: EXR and r16 heights, RGBA splat, albedo"));
  engine_->addItem(QStringLiteral("Blender: glTF mesh with the albedo"));
  auto* engineRow = new QFormLayout;
  engineRow->addRow(QStringLiteral("&For:"), engine_);

  name_ = new QLineEdit(base, this);
  name_->setObjectName(QStringLiteral("nameEdit"));
  name_->setMinimumWidth(320);
  browseButton_ = new QPushButton(QStringLiteral("&Browse..."), this);
  browseButton_->setObjectName(QStringLiteral("browseButton"));
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(name_, 1);
  nameRow->addWidget(browseButton_);

  pictures_ = Check("picturesCheck", QStringLiteral("&Satellite and aerial pictures"), this);
  pictureFormat_ = Combo("pictureFormatBox", this);
  // BMP must stay row 1, the row that choices tests for; the same holds for DirectX and for the
  // final heights in their boxes.
  pictureFormat_->addItems({QStringLiteral("PNG"), QStringLiteral("BMP")});
  heightmap_ = Check("heightmapCheck", QStringLiteral("&Heightmap"), this);
  heightmapFormat_ = Combo("heightmapFormatBox", this);
  for (const auto& kind : HeightmapKinds) heightmapFormat_->addItem(QString::fromLatin1(kind.Text));
  sidecar_ = Check("sidecarCheck", QStringLiteral("with a sidecar (.&json)"), this);
  masks_ = Check("masksCheck",
                 QStringLiteral("Cover &masks (rock, grass, trees, sand, snow, water; river, lake "
                                "and drainage when the map has them)"),
                 this);
  normals_ = Check("normalsCheck", QStringLiteral("N&ormal map"), this);
  convention_ = Combo("normalsConventionBox", this);
  convention_->addItems(
      {QStringLiteral("OpenGL (green up)"), QStringLiteral("DirectX (green down)")});
  mesh_ = Check("meshCheck", QStringLiteral("Mesh (&3D)"), this);
  meshFormat_ = Combo("meshFormatBox", this);
  for (const auto& kind : MeshKinds) meshFormat_->addItem(QString::fromLatin1(kind.Text));
  meshStep_ = new QSpinBox(this);
  meshStep_->setObjectName(QStringLiteral("meshStepBox"));
  meshStep_->setRange(1, 64);
  meshStep_->setPrefix(QStringLiteral("every "));
  meshStep_->setSuffix(QStringLiteral(" cells"));
  // Shown in place of the number at the lowest value, so a step of 1 does not read "every 1
  // cells".
  meshStep_->setSpecialValueText(QStringLiteral("every cell"));
  albedo_ = Check("albedoCheck", QStringLiteral("&Albedo (colours without light or shadow)"), this);
  albedoTrees_ = Check("albedoTreesCheck", QStringLiteral("with t&rees"), this);
  trees_ = Check("treesCheck", QStringLiteral("Trees as a &list (.csv)"), this);
  heights_ = Combo("heightsBox", this);
  heights_->addItems({QStringLiteral("the bare ground (no trees, grass or water)"),
                      QStringLiteral("final (with the trees and the water's surface)")});
  meshError_ = new QDoubleSpinBox(this);
  meshError_->setObjectName(QStringLiteral("meshErrorBox"));
  // Zero is the lowest value and so the one that shows the special text; updateEnabled changes
  // that text for Blender, where 0 means something else.
  meshError_->setRange(0, 1000);
  meshError_->setDecimals(2);
  meshError_->setSingleStep(0.1);
  meshError_->setPrefix(QStringLiteral("simplified within "));
  meshError_->setSuffix(QStringLiteral(" m"));
  meshError_->setSpecialValueText(QStringLiteral("full grid"));
  meshError_->setToolTip(
      QStringLiteral("As few triangles as keep every cell within this height; tiles meet without "
                     "cracks, and a .glb holds the sea, lakes and rivers as a Water mesh"));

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
  what->addWidget(albedo_, 5, 0, 1, 2);
  what->addWidget(albedoTrees_, 5, 2);
  what->addWidget(meshError_, 6, 1, 1, 2);
  what->addWidget(trees_, 7, 0, 1, 3);

  tiles_ = Combo("tilesBox", this);
  for (int count : TileCounts)
    tiles_->addItem(count == 1 ? QStringLiteral("no, whole")
                               : QStringLiteral("%1 x %1 tiles").arg(count));
  exportSize_ = Combo("exportSizeBox", this);
  exportSize_->setEditable(true);
  // A size typed and entered would otherwise become a new row, and the rows would no longer match
  // ExportSizes.
  exportSize_->setInsertPolicy(QComboBox::NoInsert);
  exportSize_->addItem(OwnSizeText());
  for (const TSizeChoice& size : ExportSizes)
    exportSize_->addItem(QStringLiteral("%1 (%2)").arg(size.Size).arg(QString::fromLatin1(size.For)));
  exportSize_->setToolTip(
      QStringLiteral("The side of the images in cells, any from 33 to 8193; a mesh keeps the map's "
                     "own cells"));
  cellSize_ = new QDoubleSpinBox(this);
  cellSize_->setObjectName(QStringLiteral("cellSizeBox"));
  // The lowest value keeps the cell size above zero, so the units never hold an empty cell.
  cellSize_->setRange(0.001, 100000);
  cellSize_->setDecimals(3);
  cellSize_->setSuffix(QStringLiteral(" m"));
  heightScale_ = new QDoubleSpinBox(this);
  heightScale_->setObjectName(QStringLiteral("heightScaleBox"));
  // At 0 the box shows the text set below, and exportRequest works out the default scale from the
  // side and the cell size.
  heightScale_->setRange(0, 1000000);
  heightScale_->setDecimals(3);
  heightScale_->setSuffix(QStringLiteral(" m"));
  heightScale_->setSpecialValueText(QStringLiteral("as the aerial view (%1 m)")
                                        .arg(exports::DefaultHeightScale(side, 1), 0, 'f', 1));
  auto* units = new QFormLayout;
  units->addRow(QStringLiteral("Hei&ghts of heightmaps, normals and meshes:"), heights_);
  units->addRow(
      QStringLiteral("Cut heightmaps, masks, normals, albedo and a simplified mesh into &tiles:"),
      tiles_);
  units->addRow(QStringLiteral("Heightmaps, masks, normals and albedo &size:"), exportSize_);
  units->addRow(QStringLiteral("Cell size:"), cellSize_);
  units->addRow(QStringLiteral("Height 65535 stands for:"), heightScale_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  okButton_ = buttons->button(QDialogButtonBox::Ok);
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setText(QStringLiteral("&Export"));
  okButton_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(engineRow);
  auto* nameLabel = new QLabel(QStringLiteral("&Name (each file adds its own ending):"), this);
  // The form layouts tie their labels to the fields themselves; this label stands in a plain
  // layout, so its Alt+N works only with the buddy set by hand.
  nameLabel->setBuddy(name_);
  layout->addWidget(nameLabel);
  layout->addLayout(nameRow);
  layout->addLayout(what);
  layout->addLayout(units);
  layout->addWidget(buttons);

  // Connected only now that every widget exists: updateEnabled touches many of them, and a box
  // signals a new index as soon as its first row is added.
  connect(browseButton_, &QPushButton::clicked, this, &ExportDialog::browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
  // Just the boxes that other controls depend on; the sidecar, tree list and tree colour boxes
  // enable nothing, so they are not connected.
  for (QCheckBox* box : {pictures_, heightmap_, normals_, mesh_, masks_, albedo_})
    connect(box, &QCheckBox::toggled, this, &ExportDialog::updateEnabled);
  connect(engine_, &QComboBox::currentIndexChanged, this, &ExportDialog::updateEnabled);
  connect(meshError_, &QDoubleSpinBox::valueChanged, this, &ExportDialog::updateEnabled);

  // The last choices, the name aside; the widgets hold what was remembered to their ranges.
  ExportChoices last;
  last.base = base;
  AppSettings remembered;
  remembered.beginGroup(QString::fromLatin1(ChoicesGroup));
  // Each field is read back according to its type: the engine through EngineOf, other enums from
  // their number, the rest directly.
  EachRemembered(last, [&](const char* key, auto& field) {
    using T = std::decay_t<decltype(field)>;
    const QVariant value = remembered.value(QString::fromLatin1(key));
    // A key that was never stored, as on the first run, leaves the field at its default from
    // ExportChoices.
    if (!value.isValid()) return;
    if constexpr (std::is_same_v<T, std::optional<exports::TEngine>>)
      field = EngineOf(value.toInt());
    else if constexpr (std::is_enum_v<T>)
      field = static_cast<T>(value.toInt());
    else
      field = value.value<T>();
  });
  setChoices(last);
}

ExportChoices ExportDialog::choices() const {
  ExportChoices c;
  c.base = name_->text().trimmed();
  // Row 0 leaves the engine empty; row 1 is the first entry of Engines.
  if (engine_->currentIndex() > 0) c.engine = exports::Engines[engine_->currentIndex() - 1];
  c.pictures = pictures_->isChecked();
  c.picturesAsBmp = pictureFormat_->currentIndex() == 1;
  c.heightmap = heightmap_->isChecked();
  // A box without a current row reports -1; the first row is taken then, so the index stays inside
  // the list.
  c.heightmapFormat = HeightmapKinds[std::max(0, heightmapFormat_->currentIndex())].Format;
  c.sidecar = sidecar_->isChecked();
  c.masks = masks_->isChecked();
  c.normals = normals_->isChecked();
  c.normalsDirectX = convention_->currentIndex() == 1;
  c.mesh = mesh_->isChecked();
  c.meshFormat = MeshKinds[std::max(0, meshFormat_->currentIndex())].Format;
  c.meshStep = meshStep_->value();
  c.albedo = albedo_->isChecked();
  c.albedoTrees = albedoTrees_->isChecked();
  c.trees = trees_->isChecked();
  c.finalHeights = heights_->currentIndex() == 1;
  c.meshError = meshError_->value();
  c.tiles = TileCounts[std::max(0, tiles_->currentIndex())];
  // Reads the text and not the row, because a typed size has no row of its own.
  c.exportSize = SizeNamed(exportSize_->currentText());
  c.cellSize = cellSize_->value();
  c.heightScale = heightScale_->value();
  return c;
}

void ExportDialog::setChoices(const ExportChoices& c) {
  name_->setText(c.base);
  engine_->setCurrentIndex(c.engine ? static_cast<int>(*c.engine) + 1 : 0);
  pictures_->setChecked(c.pictures);
  pictureFormat_->setCurrentIndex(c.picturesAsBmp ? 1 : 0);
  heightmap_->setChecked(c.heightmap);
  heightmapFormat_->setCurrentIndex(IndexOf(HeightmapKinds, c.heightmapFormat));
  sidecar_->setChecked(c.sidecar);
  masks_->setChecked(c.masks);
  normals_->setChecked(c.normals);
  convention_->setCurrentIndex(c.normalsDirectX ? 1 : 0);
  mesh_->setChecked(c.mesh);
  meshFormat_->setCurrentIndex(IndexOf(MeshKinds, c.meshFormat));
  meshStep_->setValue(c.meshStep);
  albedo_->setChecked(c.albedo);
  albedoTrees_->setChecked(c.albedoTrees);
  trees_->setChecked(c.trees);
  heights_->setCurrentIndex(c.finalHeights ? 1 : 0);
  meshError_->setValue(c.meshError);
  // A count that is not offered ends up as row 0, the whole map.
  int tiles = 0;
  for (int i = 0; i < static_cast<int>(TileCounts.size()); ++i)
    if (TileCounts[i] == c.tiles) tiles = i;
  tiles_->setCurrentIndex(tiles);
  // For 1025 the sorted list runs 33, 65, 129, 257, 505, 513, 1009, 1025, so i is 7 and the row is
  // 8. A size that is not listed keeps row 0 for the moment.
  int size = 0;
  for (int i = 0; i < static_cast<int>(ExportSizes.size()); ++i)
    if (ExportSizes[i].Size == c.exportSize) size = i + 1;
  exportSize_->setCurrentIndex(size);
  // A typed size such as 700 is put back as text. This must follow setCurrentIndex, which writes
  // the row's own text into the field.
  if (size == 0 && c.exportSize > 0) exportSize_->setEditText(QString::number(c.exportSize));
  cellSize_->setValue(c.cellSize);
  heightScale_->setValue(c.heightScale);
  // Called directly because widgets that already held these values send no signal, and the enabled
  // states would then stay unset.
  updateEnabled();
}

void ExportDialog::accept() {
  // Read once, so that the tests, the request and the stored choices all see the same values.
  const ExportChoices c = choices();
  // The first refusal that applies is the one shown, and later tests rely on earlier ones: -1 is
  // gone before the arithmetic on the size. For Unity, 1025 passes because 1024 has a single bit
  // set, while 1009 fails because 1008 has several. With 4 tiles, 1009 passes, as 1008 is 4 x 252,
  // while 1011 leaves 2 over. A size of 0 skips both tests.
  QString refusal;
  // A name such as "maps/" has a folder but no file part and is refused too. A relative name is
  // looked up from the working directory.
  if (c.base.isEmpty() || QFileInfo(c.base).fileName().isEmpty())
    refusal = QStringLiteral("Please give the files a name.");
  else if (!QFileInfo(QFileInfo(c.base).absolutePath()).isDir())
    refusal = QStringLiteral("There is no folder %1.")
                  .arg(QDir::toNativeSeparators(QFileInfo(c.base).absolutePath()));
  else if (c.exportSize < 0)
    refusal = QStringLiteral("The size of the images must be a number from %1 to %2.")
                  .arg(exports::ExportSizeMin)
                  .arg(exports::ExportSizeMax);
  else if (c.exportSize > 0 && TakesPowerOfTwoPlusOne(c.engine) &&
           !std::has_single_bit(static_cast<unsigned>(c.exportSize - 1)))
    refusal = QStringLiteral("%1 takes heightmaps of 2^n + 1 a side (33, 65, ... 4097, 8193).")
                  .arg(c.engine == exports::TEngine::Unity ? QStringLiteral("Unity")
                                                           : QStringLiteral("Godot"));
  else if (c.exportSize > 0 && (c.exportSize - 1) % c.tiles != 0)
    refusal = QStringLiteral("%1 x %1 tiles need a size of a multiple of %1 plus 1.").arg(c.tiles);
  else if (c.exportRequest(side_).Empty())
    refusal = QStringLiteral("Please choose something to export.");
  if (!refusal.isEmpty()) {
    QMessageBox::warning(this, windowTitle(), refusal);
    // Returning without the base class's accept keeps the dialog open with everything as entered.
    return;
  }
  // A copy, because EachRemembered takes a reference it could write through and c is const.
  ExportChoices remember = c;
  AppSettings remembered;
  remembered.beginGroup(QString::fromLatin1(ChoicesGroup));
  // The mirror of the constructor's reading: no engine is stored as -1, which EngineOf turns back
  // into none, and enums as their numbers.
  EachRemembered(remember, [&](const char* key, auto& field) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::optional<exports::TEngine>>)
      remembered.setValue(QString::fromLatin1(key), field ? static_cast<int>(*field) : -1);
    else if constexpr (std::is_enum_v<std::decay_t<decltype(field)>>)
      remembered.setValue(QString::fromLatin1(key), static_cast<int>(field));
    else
      remembered.setValue(QString::fromLatin1(key), field);
  });
  QDialog::accept();
}

void ExportDialog::browse() {
  QFileDialog dialog(this, QStringLiteral("Export To"), QFileInfo(name_->text()).absolutePath());
  dialog.setObjectName(QStringLiteral("fileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(QFileInfo(name_->text()).fileName());
  // Cancelling leaves the name as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // A name chosen with an extension gives the files' common name without it.
  const QFileInfo chosen(dialog.selectedFiles().first());
  // Only the last ending is dropped: "island.png" gives "island", and "island.v2.png" gives
  // "island.v2".
  name_->setText(
      QDir(chosen.absolutePath())
          .filePath(chosen.suffix().isEmpty() ? chosen.fileName() : chosen.completeBaseName()));
}

// Changes enabled states and one text but no tick or value, so choices greyed out by an engine
// come back when the first row is chosen again.
void ExportDialog::updateEnabled() {
  // An engine writes its own heightmaps, masks, normals, albedo or mesh.
  const bool own = engine_->currentIndex() == 0;
  // A tick counts only while the files are chosen one by one; under an engine it may still be set
  // but has no effect.
  const auto chosen = [&](QCheckBox* box) { return own && box->isChecked(); };
  pictureFormat_->setEnabled(pictures_->isChecked());
  for (QCheckBox* box : {heightmap_, masks_, normals_, albedo_, mesh_}) box->setEnabled(own);
  heightmapFormat_->setEnabled(chosen(heightmap_));
  sidecar_->setEnabled(chosen(heightmap_));
  convention_->setEnabled(chosen(normals_));
  meshFormat_->setEnabled(chosen(mesh_));
  // The mesh chosen here or Blender's may be simplified; only the full grid takes a step.
  const bool meshes = chosen(mesh_) || engine_->currentIndex() == BlenderIndex;
  // A bound left in the greyed box does not count, hence the test for a mesh first.
  const bool simplified = meshes && meshError_->value() > 0;
  meshError_->setEnabled(meshes);
  // Blender's mesh is simplified whatever the box says; at 0, within its default bound.
  meshError_->setSpecialValueText(engine_->currentIndex() == BlenderIndex
                                      ? QStringLiteral("simplified within the default bound")
                                      : QStringLiteral("full grid"));
  // Matches ownChoices, which passes the step on only when there is no bound.
  meshStep_->setEnabled(chosen(mesh_) && !simplified);
  // The trees' colours go into the mesh's texture as well as the albedo, so either one makes the
  // box useful.
  albedoTrees_->setEnabled(!own || chosen(albedo_) || chosen(mesh_));
  // A full-grid mesh is not cut into tiles, so a mesh counts here only once it is simplified.
  tiles_->setEnabled(!own || chosen(heightmap_) || chosen(masks_) || chosen(normals_) ||
                     chosen(albedo_) || simplified);
  // Blender's set is a mesh, which keeps the map's own cells.
  exportSize_->setEnabled(own ? chosen(heightmap_) || chosen(masks_) || chosen(normals_) ||
                                    chosen(albedo_)
                              : engine_->currentIndex() != BlenderIndex);
}

}  // namespace orvane::ui
