#pragma once
// A typed caption: its text widget starts empty and, once startwrtiting is called (by a
// scene event: a button, or the end of the caption's slide-in), the authored caption is
// typed out one character every 0.05 s. Characters are the text's 16-bit code units, so a
// character outside the basic plane takes two steps and shows at the second.
#include <string>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class TextWriting : public engine::Behaviour<TextWriting> {
 public:
  static engine::Static<engine::Ref<TextWriting>> instance;  // the last one set up
  engine::Ref<engine::Text> txt;                             // its own text widget
  std::string story;                                         // the whole caption
  engine::Ref<engine::Object> WrittenText;                   // switched on at set-up

  // Takes the authored words into story and empties the widget.
  void on_awake() override;
  // Types the caption onto whatever the widget shows now. A second call while the first
  // still types runs beside it, so each character then comes twice.
  void startwrtiting();
  engine::Sequence PlayText();
};
