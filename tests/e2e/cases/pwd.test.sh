# Writes the working directory.

#### pwd
## dir-marks
pwd
## stdout: @D

#### an argument is ignored
## dir-marks
pwd anything at all
## stdout: @D

#### to a file, nothing on the terminal
## dir-marks
pwd > f
## after f: @D

#### into a pipe
## dir-marks
pwd | cat
## stdout: @D
