#pragma once

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/clock.h"
#include "core/data/db.h"
#include "korvan/database.h"
#include "korvan/json.h"
#include "korvan/testing/memory_file_system.h"
#include "korvan/store_ref.h"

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

  // Runs a task to its end on a nested event loop and gives its result or
  // raises its error. QCoro 0.8's waitFor alone never returns when the task
  // fails, so the error is caught inside a coroutine and raised out here.
  template <typename T>
  static T run(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(catching(std::move(task), error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
  static void run(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(catchingVoid(std::move(task), error));
    if (error) std::rethrow_exception(error);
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

 private:
  template <typename T>
  static QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr& error) {
    try {
      co_return co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
    co_return std::nullopt;
  }
  static QCoro::Task<> catchingVoid(QCoro::Task<> task, std::exception_ptr& error) {
    try {
      co_await std::move(task);
    } catch (...) {
      error = std::current_exception();
    }
  }

 public:
  std::string path = "/shop/tillora.db";
};
