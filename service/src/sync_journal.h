#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvan/value.h"
#include "storage.h"
#include "sync_request.h"

namespace service {

struct ConnectReply {
  std::int64_t device = 0;
  bool hasData = false;
};

struct SyncReply {
  std::int64_t acked = 0;
  korvan::List changes;
  std::int64_t seq = 0;
  bool more = false;
};

// The shop's journal on the service: one row per record with its latest JSON
// text, a variant's merged stock, and the number ("seq") of the record's last
// change. Each method that changes anything runs in one transaction.
class SyncJournal {
 public:
  explicit SyncJournal(Storage& storage) : storage_(storage) {}

  // The stored hash of the shop's sync password; nothing before setup.
  std::optional<QString> passwordHash();
  // Stores the hash of the first password. Fails with RequestError (409) when
  // another password was stored meanwhile.
  void setUp(const std::string& hash);

  // Hands out the next device number, never one given before. hasData is true
  // exactly when the journal holds records; a device told false uploads its
  // data, and of several such devices only the first to send a page may.
  ConnectReply connect(const std::string& name, qint64 nowMs);

  // Applies the operations of the page that this device has not sent before
  // (by "n"), then returns the changes after "since". Fails with RequestError,
  // applying nothing: 403 for a device number that was never handed out, 409
  // when the new operations do not go on from "acked" + 1 without a gap, or
  // when another device told "hasData" false uploaded first.
  SyncReply exchange(const SyncRequest& request);

  // Adds a record under a new id of store (used for online orders) and returns the id.
  std::int64_t addRecord(const std::string& store, const korvan::Value& record);

  // The current record of store and id, or nothing when absent or deleted; a
  // variant carries its merged stock as "qty".
  std::optional<korvan::Value> record(const std::string& store, std::int64_t id);
  // Every current record of store with its id, by id, as record() gives them.
  std::vector<std::pair<std::int64_t, korvan::Value>> liveRecords(const std::string& store);

 private:
  struct Row {
    std::optional<std::string> data;  // absent once deleted
    std::optional<std::string> stock;
    bool deleted = false;
  };

  bool journalHoldsRecords();
  void settleFirstDevice(std::int64_t device);
  std::vector<std::pair<std::int64_t, korvan::Value>> readLiveRecords(const std::string& store);
  static korvan::Value recordOf(const std::string& store, const std::string& data,
                                const std::optional<std::string>& stock);
  std::optional<Row> readRow(const std::string& store, std::int64_t id);
  void writeRow(const std::string& store, std::int64_t id, const Row& row);
  void apply(const SyncOp& op);
  void put(const SyncOp& op);
  void remove(const SyncOp& op);
  void addStock(const SyncOp& op);
  void readChanges(std::int64_t since, SyncReply& reply);
  korvan::Value changeOf(const QString& store, std::int64_t id, const QVariant& data, const QVariant& stock,
                         bool deleted) const;

  Storage& storage_;
};

}  // namespace service
