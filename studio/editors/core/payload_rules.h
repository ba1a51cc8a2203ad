#pragma once
// Rules of actions inserted from a payload or a menu: the type and proposed name of the
// context menu's new-action commands, and the variable scopes an application file allows.
//
// Thread-safe (no state).

class TQuerySpecification;

namespace corvane::editors {

// The context menu's new-action commands.
struct NewActionCommand {
    int actionType;  // 0 for a command that makes nothing
    const char* proposedName;
};
NewActionCommand NewActionOfCommand(unsigned commandId);

// An Assign action entering an application file: every assignment in the class-file scopes
// "Instance" or "Method" takes the scope "Default". Anything else is left alone; the number
// of assignments changed.
int AdaptAssignScopesForApplicationFile(TQuerySpecification* spec);

// Builds the name of an object's Create Object Instance action: blanks, dots and every other
// character that is not an ASCII letter, digit or "_" become "_"; "Create_Object_Instance"
// when empty.
const char* DefaultCreateObjectName();
void ReplaceNonIdentifierCharacters(char* name);

}  // namespace corvane::editors
