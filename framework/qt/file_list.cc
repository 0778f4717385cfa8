/*
 * Keeps a folder and a pattern and fills the list box from platform::ListFiles on SetPath,
 * SetPattern or Refresh; neither constructor lists anything itself. Each item shows the name
 * converted from Windows-1252 and keeps the name's own bytes under Qt::UserRole, which is what
 * FileName returns.
 */
#include "framework/qt/file_list.h"

#include <utility>

#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/qt/controls.h"

namespace qt_hooks {

FileList::FileList(QWidget* parent) : QListWidget(parent), path_(platform::CurrentFolder()) {}

FileList::FileList(QWidget* parent, std::string pattern) : FileList(parent) {
  pattern_ = std::move(pattern);
}

bool FileList::SetPath(const std::string& folder) {
  // An empty name is refused without asking the disk; taken or not, the list is refilled from
  // path_, so a refused folder relists the previous one.
  const bool taken = !folder.empty() && platform::FolderExists(folder);
  if (taken) path_ = folder;
  Refresh();
  return taken;
}

void FileList::SetPattern(const std::string& pattern) {
  pattern_ = pattern;
  Refresh();
}

void FileList::Refresh() {
  clear();
  for (const std::string& name : platform::ListFiles(path_, pattern_)) {
    // The item shows the name; its data keeps the bytes that name the file.
    auto* item = new QListWidgetItem(Display(name), this);
    item->setData(Qt::UserRole, QByteArray::fromStdString(name));
  }
}

std::string FileList::FileName(int index) const {
  const QListWidgetItem* entry = item(index);
  // An index outside the list has no item and gives an empty name.
  return entry ? entry->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

}  // namespace qt_hooks
