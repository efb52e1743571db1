/*
 * Shows one line of plain text with an optional button that opens a folder. A call to say replaces
 * text and folder together, so the button belongs to the message on show.
 */
#include "ui/action_line.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace orvane::ui {

ActionLine::ActionLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("actionLine"));
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("actionText"));
  // Keeps a file name containing markup characters from being rendered as rich text.
  text_->setTextFormat(Qt::PlainText);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  openFolder_ = new QPushButton(QStringLiteral("Open Folder"), this);
  openFolder_->setObjectName(QStringLiteral("openFolderButton"));
  openFolder_->setAutoDefault(false);
  openFolder_->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_, 1);
  layout->addWidget(openFolder_);
  connect(openFolder_, &QPushButton::clicked, this, &ActionLine::openFolder);
}

void ActionLine::say(const QString& text, const QString& folder) {
  text_->setText(text);
  folder_ = folder;
  openFolder_->setVisible(!folder.isEmpty());
  openFolder_->setToolTip(QDir::toNativeSeparators(folder));
}

QString ActionLine::text() const { return text_->text(); }

void ActionLine::openFolder() {
  // On failure the same folder is passed back, so the button stays for another try.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder_)))
    say(QStringLiteral("The folder %1 could not be opened").arg(QDir::toNativeSeparators(folder_)),
        folder_);
}

}  // namespace orvane::ui
