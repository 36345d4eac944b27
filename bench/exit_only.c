/* A process that only starts and ends: the floor under a later launch's hand-off. */
int main(void) { return 0; }
