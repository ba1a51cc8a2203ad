#Corvane Studio Project File
#Corvane Studio Generated File - Do Not Modify!
#Format Version 55.0

#AST Signature=

#Begin Folder "Files"
EXPANDED=FALSE
#Begin Source File
SOURCE=:catalogue.zaf
#End Source File
#Begin Source File
SOURCE=:class_editor.zcf
#End Source File
#Begin Source File
SOURCE=:database_actions.zaf
#End Source File
#Begin Source File
SOURCE=:every_action.zaf
#End Source File
#Begin Source File
SOURCE=:new_record.zaf
#End Source File
#Begin Source File
SOURCE=:properties.zaf
#End Source File
#Begin Source File
SOURCE=:search_builder.zaf
#End Source File
#Begin Source File
SOURCE=:two_classes.zcf
#End Source File
#End Folder
#Begin Folder "Presentation Pages"
EXPANDED=FALSE
#End Folder
#Begin Folder "Sites"
EXPANDED=FALSE
#End Folder
