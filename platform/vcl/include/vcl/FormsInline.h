// Templates of Forms.h.
#pragma once

namespace vcl {

template <class T>
FormBindings::Field FieldOf(std::string name, T*& field) {
  std::string n = name;
  return {std::move(name), [&field, n](TComponent* c) {
            auto* typed = dynamic_cast<T*>(c);
            if (!typed)
              throw EFilerError("Field " + n + " has class " + c->ClassName() +
                                ", which does not fit its declaration");
            field = typed;
          }};
}

}  // namespace vcl
