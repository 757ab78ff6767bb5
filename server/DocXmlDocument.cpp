/*
 * Gives callers a new, empty XML document, returned by value.
 */
#include "core/ParvistoPDoc.h"
#include "platform/XmlDocument.h"

CXmlDocument CParvistoPDoc::CreateXMLDocument() { return CXmlDocument(); }
