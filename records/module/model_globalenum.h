// Holder under which the UI-process library keeps its shared enumerations.
#pragma once

class model_GlobalEnum {
 public:
  model_GlobalEnum();
  ~model_GlobalEnum();
};
