#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/Encryption.h"
#include "dbaccess/OleDbConnectionString.h"

namespace torvane::dbaccess {

// True for the FreeTDS driver, by its registered name or its library's file name.
bool IsFreeTdsDriver(const std::string& driver);

// The value as the driver reads it back from an ODBC connection string: in braces whenever it
// could otherwise end its attribute early or lose blanks, so that no value can add or change
// an attribute. Inside the braces ODBC doubles "}"; FreeTDS instead ends the value at the
// first "}" that a ";" or the end follows and takes every other "}" as it stands, so for it
// nothing is doubled, and a value holding "};" cannot be written at all (std::nullopt).
std::optional<std::string> QuoteOdbcValue(const std::string& value, const std::string& driver);

// The password attribute as the connection string for the driver writes it ("PWD=..."); empty
// for an empty password and for one that the driver cannot be given.
std::string PasswordAttribute(const std::string& password, const std::string& driver);

// The ODBC connection string for the SQL Server provider's attributes and the encryption
// settings in the driver's keywords, every value quoted; extraAttributes (the operator's own,
// already in ODBC form) follow at the end, and an encryption keyword they name is left to
// them. A serverSection names the server through a section of FreeTDS's configuration
// ("Servername=") in place of the address. Raises a failure that names the attribute, never
// its value, when a value cannot be quoted.
std::string BuildOdbcConnectionString(const OleDbConnectionString& attributes,
                                      const std::string& driver, const std::string& extraAttributes,
                                      const EncryptionSettings& encryption = {},
                                      const std::string& serverSection = {});

// The keywords named in ODBC attributes, lower-cased; a braced value may hold ";" or "=".
std::vector<std::string> AttributeKeywords(std::string_view attributes);

}  // namespace torvane::dbaccess
