#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace vesk
{
  // Numbers the acceptance marks of fast automata 0, 1, ... by name, in the
  // order in which the names are first registered.  The table only grows.
  class acc_dict
  {
  public:
    acc_dict() = default;
    acc_dict(const acc_dict&) = delete;
    acc_dict& operator=(const acc_dict&) = delete;
    virtual ~acc_dict() = default;

    // The id of name; a new name gets the next one.
    int register_name(const std::string& name);
    // The name of mark id; the id must have been given.
    std::string name_of(int id) const;

    std::size_t size() const { return id_to_name_.size(); }
    bool empty() const { return id_to_name_.empty(); }

  private:
    int next_id_ = 0;
    std::map<std::string, int> name_to_id_;
    std::map<int, std::string> id_to_name_;
  };
}
