// The master databank "C:\FileLoc", the one fixed location through which every program finds
// everything else, and the keys of its entries. Each entry belongs to one module; its name is
// spelt here once, so that every program reads and writes the same key.
#pragma once
#include <string>
#include <string_view>

namespace Data::master {

inline constexpr char kDatabank[] = "C:\\FileLoc";
// The shared temp dir, written by the first program that finds none.
inline constexpr char kTemporaryPath[] = "Temporary path";
// The path of the STATUS databank.
inline constexpr char kStatus[] = "STATUS";
// The folder of the game's databanks and the game's Matrix, published by the main menu.
inline constexpr char kVorrikDatabanksAt[] = "Vorrik databanks at";
inline constexpr char kVorrikMatrix[] = "Vorrik matrix";
// The router's input queue, into which every message is sent.
inline constexpr char kRouterInput[] = "ZUNC PO Input";
// The words after a program's name in the keys of its two queues.
inline constexpr char kInterfaceWord[] = "interface";
inline constexpr char kOutboxWord[] = "outbox";

// The key of a program's queue: its app name, a blank and the queue's word.
inline std::string QueueKey(std::string_view appName, std::string_view word) {
  return std::string(appName) + " " + std::string(word);
}
// The key of a program's input queue, which the router delivers into.
inline std::string InterfaceKey(std::string_view appName) {
  return QueueKey(appName, kInterfaceWord);
}

}  // namespace Data::master
