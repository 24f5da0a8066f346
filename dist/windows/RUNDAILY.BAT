@echo off
rem Writes today's bulletin. yestral reads YESTRAL.CFG in the current
rem directory, whose names are relative to this folder: change to it first,
rem wherever the folder lies and from wherever this file is started.
cd /d "%~dp0"
yestral.exe
