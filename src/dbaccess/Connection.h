#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dbaccess/AdoConstants.h"

namespace torvane::dbaccess {

// A forward-only result set over the rows of a statement's first result.
class Recordset {
 public:
  virtual ~Recordset() = default;

  // True once the cursor has passed the last row (ADO's EOF; the C library owns that name).
  virtual bool Eof() const = 0;
  // The value of the named column in the current row, matched without regard to letter
  // case; std::nullopt for a null.
  virtual std::optional<std::string> Field(const std::string& name) const = 0;
  virtual void MoveNext() = 0;
  virtual void Close() = 0;
};

// One connection to a database server, with the operations the system performs on an ADO
// connection. Every operation raises a torvane::Failure when it fails.
class Connection {
 public:
  virtual ~Connection() = default;

  virtual void SetMode(int mode) = 0;
  virtual void SetConnectionString(const std::string& connectionString) = 0;
  virtual void SetCommandTimeout(int seconds) = 0;
  // How long Open waits for the server (ADO's ConnectionTimeout); 0 waits as long as the
  // driver does.
  virtual void SetConnectionTimeout(int seconds) = 0;
  virtual void Open() = 0;
  // Runs the statement to its end, reading every result, and returns the first result's rows.
  virtual std::unique_ptr<Recordset> Execute(const std::string& statement,
                                             int options = kOptionUnspecified) = 0;
  // Asks the server to stop the statement that Execute is running on another thread (ADO's
  // Cancel: TDS's ATTENTION), and that Execute fails; with none running, the next Execute
  // fails at once without sending its statement. Any thread may call it.
  virtual void Cancel() = 0;
  // kStateClosed when closed, any other value when open.
  virtual int State() const = 0;
  virtual void Close() = 0;
};

// Creates a new connection for every attempt; nothing is pooled.
class ConnectionFactory {
 public:
  virtual ~ConnectionFactory() = default;
  virtual std::unique_ptr<Connection> CreateConnection() = 0;
};

}  // namespace torvane::dbaccess
