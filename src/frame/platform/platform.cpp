/*
 * Gives each message kind its lower-case name; None and any value outside the listed kinds give
 * "dialog".
 */
#include "frame/platform/platform.h"

namespace velk {

const char* messageKindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::None: return "dialog";
    case MessageKind::Error: return "error";
    case MessageKind::Warning: return "warning";
    case MessageKind::Question: return "question";
    case MessageKind::Notice: return "notice";
  }
  return "dialog";
}

}  // namespace velk
