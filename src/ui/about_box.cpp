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

QLabel* Label(QWidget* page, const char* name, const QRect& geometry) {
  auto* label = new QLabel(page);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  return label;
}

}  // namespace

TfAA::TfAA(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fAA"));
  setFont(SansSerifFont(11));
  setFixedSize(288, 278);
  setModal(true);

  wpcAA = new QTabWidget(this);
  wpcAA->setObjectName(QStringLiteral("wpcAA"));
  wpcAA->setGeometry(0, 0, 288, 278);
  wtsAbout = new QWidget;
  wtsAbout->setObjectName(QStringLiteral("wtsAbout"));
  wpcAA->addTab(wtsAbout, QStringLiteral("About"));

  aiAAppIcon = Label(wtsAbout, "aiAAppIcon", QRect(16, 16, 33, 33));
  slAAppTitle = Label(wtsAbout, "slAAppTitle", QRect(64, 16, 193, 25));
  slAAppTitle->setFont(TahomaFont(19, true));
  slAAppVers = Label(wtsAbout, "slAAppVers", QRect(64, 40, 193, 25));
  slAAppVers->setFont(SansSerifFont(13));
  slAAppInfo1 = Label(wtsAbout, "slAAppInfo1", QRect(64, 72, 193, 13));
  slAAppInfo2 = Label(wtsAbout, "slAAppInfo2", QRect(64, 88, 193, 13));
  slAAppType = Label(wtsAbout, "slAAppType", QRect(64, 120, 193, 17));
  slAAppType->setFont(SansSerifFont(13, true));

  // A bevel showing only its top line.
  abAAbout = new QFrame(wtsAbout);
  abAAbout->setObjectName(QStringLiteral("abAAbout"));
  abAAbout->setGeometry(64, 160, 193, 9);
  abAAbout->setFrameShape(QFrame::HLine);
  abAAbout->setFrameShadow(QFrame::Sunken);
  abAAbout->setFrameRect(QRect(0, 0, 193, 2));

  slAWinVer = Label(wtsAbout, "slAWinVer", QRect(64, 168, 193, 13));
  slAC1 = Label(wtsAbout, "slAC1", QRect(64, 184, 89, 13));
  slAMemory = Label(wtsAbout, "slAMemory", QRect(160, 184, 96, 13));
  slAMemory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  sbAOK = new QPushButton(QStringLiteral("OK"), wtsAbout);
  sbAOK->setObjectName(QStringLiteral("sbAOK"));
  sbAOK->setGeometry(192, 208, 67, 25);
  sbAOK->setDefault(true);
  connect(sbAOK, &QPushButton::clicked, this, &TfAA::sbAOKClick);

  FormCreate();
}

void TfAA::FormCreate() {
  setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(AppTitle));
  aiAAppIcon->setPixmap(AppIcon().pixmap(32, 32));
  slAAppTitle->setText(QString::fromLatin1(AppTitle));
  slAAppVers->setText(QStringLiteral("Version 1.0"));
  slAAppInfo1->setText(QStringLiteral("A terrain generator"));
  slAAppInfo2->setText(QStringLiteral("for the Linux desktop"));
  slAAppType->setText(QStringLiteral("Freeware"));
  slAWinVer->setText(SystemLine());
  slAC1->setText(QStringLiteral("Memory available:"));
}

void TfAA::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) {
    CentreOnScreen(*this);
    FormActivate();
  }
}

void TfAA::FormActivate() {
  wpcAA->setCurrentWidget(wtsAbout);
  slAMemory->setText(MemoryFigure());
}

void TfAA::sbAOKClick() { accept(); }

}  // namespace orvane::ui
