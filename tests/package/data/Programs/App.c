/* The smallest Windows program, built by the cross compiler for the tests of what an executable
   embeds. */
int main(void) { return 0; }
