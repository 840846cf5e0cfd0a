/*
 * Draws the structure tree's icons in code and hosts the tree in a frame. MakeStructureImages
 * paints 16 by 16 pixel icons, stores them as PNG and registers them under the names used for
 * lookup. Initialize joins a data provider and an image provider in a new controller and hands
 * that to the tree. The view keeps a plain pointer to the controller for RevealActiveFile and the
 * navigation path, both of which do nothing while it is null.
 */
#include "quillstone/views/structure_forms.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include "corvane/exceptions.h"

namespace quillstone::views {

namespace {

struct Glyph {
  const char *name;
  QColor colour;
  char letter; ///< 0: a shape of its own
};

// The graphic carries encoded PNG bytes, not raw pixels; Initialize decodes them again with
// loadFromData.
fennick::host::Graphic Png(const QPixmap &pixmap) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  fennick::host::Graphic graphic;
  graphic.width = pixmap.width();
  graphic.height = pixmap.height();
  graphic.data.assign(bytes.begin(), bytes.end());
  return graphic;
}

QPixmap Badge(const QColor &colour, char letter, bool dark) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
  QFont font("Sans");
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(dark ? QColor(20, 20, 20) : Qt::white);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(letter)));
  return pixmap;
}

QPixmap Triangle(bool open, bool dark) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(dark ? QColor(200, 200, 200) : QColor(0x82, 0x87, 0x90));
  QPainterPath path;
  // Open points down and closed points right: the tip is at (8, 11) or (11, 8).
  if (open) {
    path.moveTo(4, 6);
    path.lineTo(12, 6);
    path.lineTo(8, 11);
  } else {
    path.moveTo(6, 4);
    path.lineTo(11, 8);
    path.lineTo(6, 12);
  }
  path.closeSubpath();
  p.drawPath(path);
  return pixmap;
}

} // namespace

// The names are lookup keys and must differ in more than ASCII case, since Add replaces the image
// of a name it already knows.
std::unique_ptr<structure::TNamedImageList> MakeStructureImages(bool dark) {
  static const Glyph glyphs[] = {
      {"ProjectGroup", QColor(0x6a, 0x5a, 0xcd), 'G'},
      {"Project", QColor(0x2e, 0x7d, 0x32), 'P'},
      {"Package", QColor(0x8d, 0x6e, 0x63), 'K'},
      {"PackageDesigntime", QColor(0xa1, 0x88, 0x7f), 'D'},
      {"PackageDesigntimeInstalled", QColor(0x5d, 0x40, 0x37), 'I'},
      {"ModuleWithForm", QColor(0x00, 0x83, 0x8f), 'F'},
      {".pas", QColor(0x15, 0x65, 0xc0), 'U'},
      {"symbol-namespace", QColor(0x75, 0x75, 0x75), 'N'},
      {"symbol-class", QColor(0xef, 0x6c, 0x00), 'C'},
      {"symbol-method", QColor(0x7b, 0x1f, 0xa2), 'M'},
      {"symbol-property", QColor(0x00, 0x79, 0x6b), 'P'},
      {"symbol-field", QColor(0x03, 0x9b, 0xe5), 'F'},
      {"symbol-enum", QColor(0xf9, 0xa8, 0x25), 'E'},
      {"symbol-interface", QColor(0x43, 0xa0, 0x47), 'I'},
      {"symbol-constant", QColor(0x54, 0x6e, 0x7a), 'K'},
      {"symbol-enum-member", QColor(0xfb, 0xc0, 0x2d), 'e'},
      {"symbol-structure", QColor(0x8e, 0x24, 0xaa), 'S'},
      {"symbol-event", QColor(0xd8, 0x43, 0x15), 'V'},
      {"symbol-operator", QColor(0x61, 0x61, 0x61), 'O'},
  };
  auto list = std::make_unique<structure::TNamedImageList>();
  // The two branch icons take indexes 0 and 1, so the badges start at 2; Initialize still finds
  // them by name.
  list->Add("Collapsed", Png(Triangle(false, dark)));
  list->Add("Expanded", Png(Triangle(true, dark)));
  for (const Glyph &glyph : glyphs) {
    // lighter(150) raises the HSV value by half: the Project green has a largest component of 0x7d
    // = 125, which becomes about 187.
    QColor colour = dark ? glyph.colour.lighter(150) : glyph.colour;
    list->Add(glyph.name, Png(Badge(colour, glyph.letter, dark)));
  }
  return list;
}

std::unique_ptr<structure::TNamedImageList> MakeStructureImages(fennick::host::Theming *theming) {
  // A missing or disabled theming service means light icons. Otherwise the theme's name decides:
  // "dark" anywhere in it, in upper or lower case, selects the dark set.
  bool dark = theming && theming->enabled() &&
              QString::fromStdString(theming->active_theme()).contains("Dark", Qt::CaseInsensitive);
  return MakeStructureImages(dark);
}

TfrmNavigationPath::TfrmNavigationPath(QWidget *parent) : TBaseFrame(parent) {
  setObjectName("frmNavigationPath");
  // An explicitly hidden widget stays hidden when its parent is shown.
  setVisible(false);
}

TfrmStructureView::TfrmStructureView(QWidget *parent)
    : TBaseFrame(parent), tree_(new TTreeView(this)) {
  setObjectName("frmStructureView");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
}

TfrmStructureView::~TfrmStructureView() = default;

void TfrmStructureView::Initialize(
    std::shared_ptr<structure::ITreeDataProvider<TStructureNode>> provider,
    std::shared_ptr<structure::IImageListProvider> images) {
  // Checked before the old controller is dropped, so a throw leaves the view as it was.
  if (!images || !images->ImageList())
    throw corvane::EAssertionFailed("Assertion failure");
  // Again: the new controller fills its root through the tree, which must not still show
  // the old one's.
  controller_ = nullptr;
  tree_->Unbind();
  auto controller =
      std::make_unique<TTreeController<TStructureNode>>(tree_, std::move(provider), images);
  // Taken before the move below: Bind receives the ownership, and controller_ only borrows the
  // object.
  controller_ = controller.get();
  tree_->Bind(std::move(controller));
  collapsed_ = images->GetImageIndex("Collapsed");
  expanded_ = images->GetImageIndex("Expanded");
  const structure::TNamedImageList &list = *images->ImageList();
  auto icon = [&](int index) {
    // A name missing from the list has index -1, which becomes an empty icon.
    if (index < 0)
      return QIcon();
    QPixmap pixmap;
    const auto &data = list.Image(index).data;
    pixmap.loadFromData(data.data(), static_cast<uint>(data.size()));
    return QIcon(pixmap);
  };
  tree_->SetBranchIcons(icon(collapsed_), icon(expanded_));
}

void TfrmStructureView::RevealActiveFile(const structure::TActiveFileInfo &info) {
  if (controller_)
    structure::RevealActiveFile(*controller_, info);
}

void TfrmStructureView::AttachNavigationPath(TfrmNavigationPath *path) {
  path_ = path;
  // The callback reads controller_ at click time, so it follows a later Initialize. It captures
  // this view, which must therefore exist whenever the path can fire it.
  if (path_)
    path_->OnMenuItemClick = [this](TStructureNode *node) {
      if (controller_)
        controller_->Reveal(node, structure::roSelect);
    };
}

} // namespace quillstone::views

#include "quillstone/views/moc_structure_forms.cpp"
