#pragma once

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

#include "core/platform/clock.h"
#include "core/data/db.h"
#include "korvan/database.h"
#include "korvan/json.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/store_ref.h"
#include "korvan/testing/run_task.h"

// A shop database on a disk in memory, with Db's statics set afresh for each
// test: not connected, no hooks, the defaults, a fixed clock and a user name.
class DbFixture : public ::testing::Test {
 public:
  void SetUp() override {
    resetStatics();
    open();
  }
  void TearDown() override {
    Db::db.reset();
    resetStatics();
    Clock::set(nullptr);
  }

  // Runs a task to its end on a nested event loop; its result, or its error raised.
  template <typename T>
  static T run(QCoro::Task<T> task) {
    return korvan::testing::run(std::move(task));
  }

  void open() {
    korvan::OpenOptions options;
    options.fileSystem = &disk;
    run(Db::init(run(korvan::Database::open(path, options))));
  }
  // As a restart of the program: the database is closed and opened anew.
  void reopen() {
    Db::db.reset();
    open();
  }
  static void connect(std::int64_t device) { Db::syncConfig = korvan::Map{{"device", device}}; }

  // Runs action(txn) as one transaction.
  template <typename Action>
  static auto inTxn(Action action) {
    return run(Db::db->transaction(std::move(action)));
  }

  static korvan::Value stored(const korvan::StoreRef& store, korvan::Value key) {
    return run(store.record(std::move(key)).get(*Db::db));
  }
  static korvan::Value counter(const std::string& name) { return stored(Db::meta, korvan::Value("counter_" + name)); }
  // The outbox in key order (keys are handed out from 1 in a fresh database).
  static korvan::List outbox() {
    korvan::List ops;
    for (std::int64_t key = 1;; ++key) {
      const korvan::Value op = stored(Db::outbox, korvan::Value(key));
      if (op.isNull()) return ops;
      ops.push_back(op);
    }
  }
  static std::string json(const korvan::Value& value) { return korvan::toJson(Db::deep(value)); }

  static void resetStatics() {
    Db::syncConfig = korvan::Value();
    Db::onWrite = nullptr;
    Db::onQueue = nullptr;
    Db::settings = Db::defaultSettings();
    Db::assetLogo.reset();
    Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); });
    Db::userName = [] { return std::string("Asha"); };
  }

  korvan::MemoryFileSystem disk;

 public:
  std::string path = "/shop/tillora.db";
};
