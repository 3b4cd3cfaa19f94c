#pragma once

#include <QtHttpServer/QHttpServerResponder>
#include <stdexcept>
#include <string>

namespace service {

using Status = QHttpServerResponder::StatusCode;

// A refusal of a request: the HTTP status and the text for the user that the
// reply carries as {"ok": false, "error": message}. Raised before anything is
// changed, or inside a transaction, which it then rolls back.
class RequestError : public std::runtime_error {
 public:
  RequestError(Status status, std::string message)
      : std::runtime_error(std::move(message)), status_(status) {}

  Status status() const noexcept { return status_; }

 private:
  Status status_;
};

inline RequestError badRequest(std::string message) { return {Status::BadRequest, std::move(message)}; }

}  // namespace service
