#pragma once

// Everything of the xmltree library.
#include "xmltree/character_data.h"
#include "xmltree/document.h"
#include "xmltree/document_nodes.h"
#include "xmltree/dom_exception.h"
#include "xmltree/element.h"
#include "xmltree/node.h"
#include "xmltree/rw_lock.h"
#include "xmltree/xpointer.h"
