#pragma once
// Registration of the database actions: Search, Insert, Update, Delete, Direct DBMS, and Begin
// and End Transaction.

// Registers the class of each of the seven kinds with the specification factory.
void RegisterDatabaseActionClasses();
