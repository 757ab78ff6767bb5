// Result codes of the database layer and of the objects built on it, with the values
// that the callers compare against.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <winerror.h>
#else
typedef int32_t HRESULT;

#define S_OK ((HRESULT)0x00000000L)
#define S_FALSE ((HRESULT)0x00000001L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

#ifndef DB_E_NOTABLE
#define DB_E_PARAMNOTOPTIONAL ((HRESULT)0x80040E10L)
#define DB_E_ERRORSINCOMMAND ((HRESULT)0x80040E14L)
#define DB_E_INTEGRITYVIOLATION ((HRESULT)0x80040E2FL)
#define DB_E_NOTABLE ((HRESULT)0x80040E37L)
#define DB_S_ENDOFROWSET ((HRESULT)0x00040EC6L)
#endif
