// The databank store beside its floors and beside SQLite, for databanks of 100, 10,000 and
// 100,000 lines: a Query of an unchanged databank (a key the read cache does not hold), a first
// Query (the file read and indexed), and the three methods of Set. Each Vorrik benchmark has its
// peers next to it in the output:
//   Query unchanged      | SQLite point lookup (WAL, prepared, autocommit) | stat + pread of a line
//   Query first          | read + memmem of the whole file
//   Set in place         | SQLite UPDATE                                   | open + pwrite + close
//   Set append           | SQLite INSERT                                   | open O_APPEND + write
//   + close Set rewrite          | read + write a temp file + rename
#include <fcntl.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/data/data.h"
#include "framework/platform/paths.h"

namespace {

const char kBank[] = "C:\\Bench\\Bank";

std::string Key(int64_t line) {
  return "key" + std::to_string(line);
}

// A databank of n lines "keyI=value I", I from 1; returns its host path.
std::string MakeBank(int64_t lines) {
  std::string host = platform::HostPath(kBank);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  for (int64_t i = 1; i <= lines; ++i) out << "key" << i << "=value " << i << "\r\n";
  out.close();
  Data::ClearCaches();
  return host;
}

// A SQLite database of the same n entries in WAL mode.
sqlite3* MakeDatabase(int64_t lines) {
  std::string path = platform::HostPath("C:\\Bench\\bank.sqlite");
  unlink(path.c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
               nullptr);
  sqlite3_exec(db, "CREATE TABLE bank(key TEXT PRIMARY KEY COLLATE NOCASE, value TEXT);", nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO bank VALUES(?, ?)", -1, &insert, nullptr);
  for (int64_t i = 1; i <= lines; ++i) {
    std::string key = Key(i), value = "value " + std::to_string(i);
    sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return db;
}

// The floor's read of a whole file: open, fstat, one read, close.
void ReadWhole(const std::string& host, std::string* buffer) {
  int fd = open(host.c_str(), O_RDONLY);
  struct stat st;
  fstat(fd, &st);
  buffer->resize(static_cast<size_t>(st.st_size));
  benchmark::DoNotOptimize(read(fd, buffer->data(), buffer->size()));
  close(fd);
}

// Keys spread over the file, more than the read cache's three slots.
std::string SpreadKey(int64_t lines, int64_t turn) {
  return Key(1 + (turn * 7919) % lines);
}

void BM_VorrikQueryUnchanged(benchmark::State& state) {
  MakeBank(state.range(0));
  int64_t turn = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(Data::Query(kBank, SpreadKey(state.range(0), turn++)));
}

// Runs one prepared statement on a database of state.range(0) entries for each turn of the
// benchmark; `bind` binds its parameters for the turn. A row it answers is read out.
template <typename Bind>
void StepStatement(benchmark::State& state, const char* sql, Bind bind) {
  sqlite3* db = MakeDatabase(state.range(0));
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  int64_t turn = 0;
  for (auto _ : state) {
    bind(statement, turn++);
    if (sqlite3_step(statement) == SQLITE_ROW)
      benchmark::DoNotOptimize(
          std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

void BM_SqliteLookup(benchmark::State& state) {
  StepStatement(state, "SELECT value FROM bank WHERE key = ?",
                [&](sqlite3_stmt* select, int64_t turn) {
                  std::string key = SpreadKey(state.range(0), turn);
                  sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                });
}

void BM_FloorStatPread(benchmark::State& state) {
  std::string host = MakeBank(state.range(0));
  int fd = open(host.c_str(), O_RDONLY);
  char line[64];
  struct stat st;
  for (auto _ : state) {
    benchmark::DoNotOptimize(stat(host.c_str(), &st));
    benchmark::DoNotOptimize(pread(fd, line, sizeof line, st.st_size / 2));
  }
  close(fd);
}

void BM_VorrikQueryFirst(benchmark::State& state) {
  MakeBank(state.range(0));
  std::string key = Key(state.range(0));
  for (auto _ : state) {
    Data::ClearCaches();
    benchmark::DoNotOptimize(Data::Query(kBank, key));
  }
}

void BM_FloorReadMemmem(benchmark::State& state) {
  std::string host = MakeBank(state.range(0));
  std::string needle = "\n" + Key(state.range(0)) + "=";
  std::string buffer;
  for (auto _ : state) {
    ReadWhole(host, &buffer);
    benchmark::DoNotOptimize(memmem(buffer.data(), buffer.size(), needle.data(), needle.size()));
  }
}

void BM_VorrikSetInPlace(benchmark::State& state) {
  MakeBank(state.range(0));
  std::string key = Key(state.range(0) / 2);
  const char* values[2] = {"value A", "value B"};
  int turn = 0;
  for (auto _ : state) Data::Set(kBank, key, values[turn++ & 1]);
}

void BM_SqliteUpdate(benchmark::State& state) {
  std::string key = Key(state.range(0) / 2);
  const char* values[2] = {"value A", "value B"};
  StepStatement(state, "UPDATE bank SET value = ? WHERE key = ?",
                [&](sqlite3_stmt* update, int64_t turn) {
                  sqlite3_bind_text(update, 1, values[turn & 1], -1, SQLITE_STATIC);
                  sqlite3_bind_text(update, 2, key.c_str(), -1, SQLITE_STATIC);
                });
}

void BM_FloorOpenPwriteClose(benchmark::State& state) {
  std::string host = MakeBank(state.range(0));
  for (auto _ : state) {
    int fd = open(host.c_str(), O_RDWR);
    benchmark::DoNotOptimize(pwrite(fd, "A", 1, 10));
    close(fd);
  }
}

void BM_VorrikSetAppend(benchmark::State& state) {
  MakeBank(state.range(0));
  int64_t turn = 0;
  for (auto _ : state) Data::Set(kBank, "new" + std::to_string(turn++), "value");
}

void BM_SqliteInsert(benchmark::State& state) {
  StepStatement(state, "INSERT INTO bank VALUES(?, 'value')",
                [](sqlite3_stmt* insert, int64_t turn) {
                  std::string key = "new" + std::to_string(turn);
                  sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                });
}

void BM_FloorAppendClose(benchmark::State& state) {
  std::string host = MakeBank(state.range(0));
  for (auto _ : state) {
    int fd = open(host.c_str(), O_WRONLY | O_APPEND);
    benchmark::DoNotOptimize(write(fd, "newkey=value\r\n", 14));
    close(fd);
  }
}

void BM_VorrikSetRewrite(benchmark::State& state) {
  MakeBank(state.range(0));
  int64_t turn = 0;
  // Each value is longer than its line's room: a rewrite of the whole file.
  for (auto _ : state) {
    ++turn;
    Data::Set(kBank, Key(1 + (turn * 7919) % state.range(0)),
              "a longer value " + std::to_string(turn));
  }
}

void BM_FloorReadTempRename(benchmark::State& state) {
  std::string host = MakeBank(state.range(0));
  std::string temp = host + ".new";
  std::string buffer;
  for (auto _ : state) {
    ReadWhole(host, &buffer);
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    benchmark::DoNotOptimize(write(out, buffer.data(), buffer.size()));
    close(out);
    rename(temp.c_str(), host.c_str());
  }
}

#define SIZES ->Arg(100)->Arg(10000)->Arg(100000)
BENCHMARK(BM_VorrikQueryUnchanged) SIZES;
BENCHMARK(BM_SqliteLookup) SIZES;
BENCHMARK(BM_FloorStatPread) SIZES;
BENCHMARK(BM_VorrikQueryFirst) SIZES;
BENCHMARK(BM_FloorReadMemmem) SIZES;
BENCHMARK(BM_VorrikSetInPlace) SIZES;
BENCHMARK(BM_SqliteUpdate) SIZES;
BENCHMARK(BM_FloorOpenPwriteClose) SIZES;
BENCHMARK(BM_VorrikSetAppend) SIZES;
BENCHMARK(BM_SqliteInsert) SIZES;
BENCHMARK(BM_FloorAppendClose) SIZES;
BENCHMARK(BM_VorrikSetRewrite) SIZES;
BENCHMARK(BM_FloorReadTempRename) SIZES;

}  // namespace
