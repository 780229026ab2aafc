# Runs lines without prompt or echo.

#### one line
echo x
## stdout: x

#### lines run in order
echo a
echo b
echo c
## STDOUT:
a
b
c
## END

#### a program
/bin/echo hi
## stdout: hi

#### last line without a line end still runs
## escapes
echo a
echo x\c
## STDOUT:
a
x
## END

#### a final line end makes no empty line
echo a
## stdout: a

# End of input ends with the last status.

#### empty input: status 0 at start
## status: 0

#### false then end of input
false
## status: 1

#### false without a line end
## escapes
false\c
## status: 1

#### the last line's status, not the worst
false
true
## status: 0

#### command not found
nosuchcmd
## stderr: nosuchcmd: command not found
## status: 127

#### a rejected redirection leaves 2 and the shell goes on
cat < missing
## stderr: tindle: missing: No such file or directory
## status: 2

# Exit ends the shell.

#### exit 3
exit 3
## status: 3

#### nothing after exit is read
exit 3
echo no
## status: 3

#### exit after output
echo a
exit 4
echo no
## stdout: a
## status: 4

# Empty or blank line ends the shell silently.

#### empty line

## status: 2

#### empty line stops the script
echo a

echo b
## stdout: a
## status: 2

#### line of spaces
## escapes
  \x20
echo b
## status: 2

#### spaces without a line end
## escapes
 \x20\c
## status: 2

#### status 2 replaces the previous one
## escapes
false
\x20
## status: 2

# Only the space is a blank: the tab is a command name like any other.
#### a line of only a tab is not blank
## escapes
\t
echo after
## stdout: after
## stderr: \t: command not found

#### a tab line's status
## escapes
\t
## stderr: \t: command not found
## status: 127

# Syntax errors end the shell with status 2.

#### unclosed single quote
echo 'a
echo b
## stderr: tindle: Quote is not closed
## status: 2

#### unclosed double quote
echo "a
echo b
## stderr: tindle: Quote is not closed
## status: 2

#### the quote message comes first
| 'a
## stderr: tindle: Quote is not closed
## status: 2

#### earlier lines have run
echo a
echo 'b
## stdout: a
## stderr: tindle: Quote is not closed
## status: 2

#### pipe at the start
| cat
echo b
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### pipe at the end
echo a |
echo b
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### pipe followed by blanks
## escapes
ls |  \x20
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### two pipes with a blank between
cat | | wc
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### doubled pipe
cat || wc
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### status 2 after a failed command
false
| x
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### three >
echo a >>> f
echo b
## stderr: tindle: too many > in a row
## status: 2

#### four <
cat <<<<f
## stderr: tindle: too many < in a row
## status: 2

# Rejected run makes no file.

#### three >
echo a >>> f
## stderr: tindle: too many > in a row
## status: 2
## absent: f

# Status variable.

#### 0 at start
echo $?
## stdout: 0

#### the previous line's status
false
echo $?
## stdout: 1

#### refreshed for every line
false
echo $?
echo $?
## STDOUT:
1
0
## END

#### command not found
nosuchcmd
echo $?
## stdout: 127
## stderr: nosuchcmd: command not found

#### within a pipeline, the previous line's status
false
true | echo $?
## stdout: 1

#### after a rejected input redirection
cat < missing
echo $?
## stdout: 2
## stderr: tindle: missing: No such file or directory

#### after a rejected output redirection
echo a >
echo $?
## stdout: 2
## stderr: tindle: >: must be followed by an outfile

# Variant ends on a rejected redirection.
# The variant build ends the shell where the standard one drops the line.

#### input
## binary: variant
cat < missing
echo $?
## STDERR:
tindle: missing: No such file or directory
tindle: <: must be followed by an infile
## END
## status: 2

#### output
## binary: variant
echo a >
echo $?
## stderr: tindle: >: must be followed by an outfile
## status: 2

# Nothing is consumed past the line before it runs.
# Whatever follows a line belongs to the program that line starts, whether the shell
# could seek back on its input or not.

#### one line for cat
## stdin: file pipe
cat
rest
## stdout: rest

#### two lines for cat
## stdin: file pipe
cat
rest one
rest two
## STDOUT:
rest one
rest two
## END

#### after a first line
## stdin: file pipe
echo a
cat
rest
## STDOUT:
a
rest
## END

#### no final line end
## escapes
## stdin: file pipe
cat
rest\c
## stdout-n: rest
