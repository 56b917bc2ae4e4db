#pragma once

// The ODBC headers, which on Windows need the platform's types first. Only the sources of
// this library include this; its public headers stay free of ODBC.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
