// A file list control: a list box that shows the ordinary files of one folder matching a pattern,
// as the windows use (mostly hidden) to find the game's databank files.
#pragma once
#include <string>

#include <QListWidget>

namespace qt_hooks {

class FileList : public QListWidget {
 public:
  // Starts on the current working folder, as a new file list does, with pattern "*.*".
  explicit FileList(QWidget* parent = nullptr);
  // Starts on the current working folder with `pattern`, listed only once SetPath or Refresh asks:
  // for a window that points the list at its folder before it reads the list.
  FileList(QWidget* parent, std::string pattern);

  // Points the list at a folder (Windows name) and lists it afresh; a folder that does not exist
  // leaves the list on its previous folder, listed afresh. Returns whether the folder was taken.
  bool SetPath(const std::string& folder);
  const std::string& Path() const { return path_; }
  void SetPattern(const std::string& pattern);
  const std::string& Pattern() const { return pattern_; }
  // Lists the folder again.
  void Refresh();

  // The listed file names, as stored on disk (8-bit text), in list order.
  int FileCount() const { return count(); }
  std::string FileName(int index) const;

 private:
  std::string path_;
  std::string pattern_ = "*.*";
};

}  // namespace qt_hooks
