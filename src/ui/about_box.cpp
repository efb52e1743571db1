/*
 * Builds a fixed-size modal dialog whose controls sit at fixed pixel positions on a single tab
 * page. The constructor creates the controls and then fills in the texts that stay the same; the
 * memory figure stays blank until the first show event, which also centres the box. Qt's parent
 * links own the controls, so the class deletes none of them itself.
 */
#include "ui/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include "ui/app_identity.h"
#include "ui/system_info.h"
#include "ui/ui_fonts.h"
#include "ui/window_placement.h"

namespace orvane::ui {

namespace {

// The page owns the label. The name is read as Latin-1, and the geometry is in the page's own
// coordinates, not the dialog's.
QLabel* Label(QWidget* page, const char* name, const QRect& geometry) {
  auto* label = new QLabel(page);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("aboutBox"));
  setFont(SansSerifFont(11));
  setFixedSize(288, 278);
  setModal(true);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("pages"));
  pages_->setGeometry(0, 0, 288, 278);
  // Made without a parent because addTab moves it into the tab widget, which then owns it.
  aboutPage_ = new QWidget;
  aboutPage_->setObjectName(QStringLiteral("aboutPage"));
  pages_->addTab(aboutPage_, QStringLiteral("About"));

  iconLabel_ = Label(aboutPage_, "iconLabel", QRect(16, 16, 33, 33));
  titleLabel_ = Label(aboutPage_, "titleLabel", QRect(64, 16, 193, 25));
  titleLabel_->setFont(TahomaFont(19, QFont::Bold));
  versionLabel_ = Label(aboutPage_, "versionLabel", QRect(64, 40, 193, 25));
  versionLabel_->setFont(SansSerifFont(13));
  descriptionLabel_ = Label(aboutPage_, "descriptionLabel", QRect(64, 72, 193, 13));
  platformLabel_ = Label(aboutPage_, "platformLabel", QRect(64, 88, 193, 13));
  licenceLabel_ = Label(aboutPage_, "licenceLabel", QRect(64, 120, 193, 17));
  licenceLabel_->setFont(SansSerifFont(13, QFont::Bold));

  // A bevel showing only its top line.
  bevel_ = new QFrame(aboutPage_);
  bevel_->setObjectName(QStringLiteral("bevel"));
  bevel_->setGeometry(64, 160, 193, 9);
  bevel_->setFrameShape(QFrame::HLine);
  bevel_->setFrameShadow(QFrame::Sunken);
  // An HLine is drawn midway down its frame rectangle; cutting that to the top 2 of the 9 pixels
  // moves the line to the upper edge.
  bevel_->setFrameRect(QRect(0, 0, 193, 2));

  systemLabel_ = Label(aboutPage_, "systemLabel", QRect(64, 168, 193, 13));
  memoryCaption_ = Label(aboutPage_, "memoryCaption", QRect(64, 184, 89, 13));
  memoryLabel_ = Label(aboutPage_, "memoryLabel", QRect(160, 184, 96, 13));
  memoryLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  okButton_ = new QPushButton(QStringLiteral("OK"), aboutPage_);
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setGeometry(192, 208, 67, 25);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  // Comes last, because it writes to labels that must already exist.
  fillTexts();
}

void AboutBox::fillTexts() {
  setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(AppTitle));
  iconLabel_->setPixmap(AppIcon().pixmap(32, 32));
  titleLabel_->setText(QString::fromLatin1(AppTitle));
  versionLabel_->setText(QStringLiteral("Version ") + AppVersion());
  descriptionLabel_->setText(QStringLiteral("A terrain generator"));
  platformLabel_->setText(QStringLiteral("for the Linux desktop"));
  licenceLabel_->setText(QStringLiteral("Freeware"));
  systemLabel_->setText(SystemLine());
  memoryCaption_->setText(QStringLiteral("Memory available:"));
}

void AboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // skipping it leaves the box where the user moved it.
  if (!event->spontaneous()) {
    CentreOnScreen(*this);
    refreshForShowing();
  }
}

void AboutBox::refreshForShowing() {
  pages_->setCurrentWidget(aboutPage_);
  memoryLabel_->setText(MemoryFigure());
}

}  // namespace orvane::ui
